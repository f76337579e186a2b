// Literals and their whole listings, as the disassemble command must show
// them: run on the host against the decoding library compiled there, and
// through the DLL under Wine. Every expected text is written out.
#pragma once

#include <vector>

namespace varnock::cases {

struct ListingCase {
  const char* literal;
  const char* listing;
};

inline const std::vector<ListingCase> kListings = {
    {"{144,195}", "\r\nnop \r\nret \r\n"},
    {"{85,139,236}", "\r\npush ebp\r\nmov ebp, esp\r\n"},
    {"{106,1}", "\r\npush 0x00000001\r\n"},
    {"{184,239,190,173,222}", "\r\nmov eax, 0xdeadbeef\r\n"},
    {"{0,0}", "\r\nadd byte ptr [eax], al\r\n"},
    {"{0}", "\r\ndb 0x00\r\n"},

    // Targets count from the first byte.
    {"{235,254}", "\r\njmp 0x00000000\r\n"},
    {"{144,235,253}", "\r\nnop \r\njmp 0x00000000\r\n"},
    {"{232,0,0,0,0}", "\r\ncall 0x00000005\r\n"},
    {"{144,116,2,144,144,195}", "\r\nnop \r\nje 0x00000005\r\nnop \r\nnop \r\nret \r\n"},
    {"{226,254}", "\r\nloop 0x00000000\r\n"},
    {"{144,15,133,0,1,0,0}", "\r\nnop \r\njne 0x00000107\r\n"},
    // Before the first byte a target wraps as 32-bit EIP does.
    {"{117,240}", "\r\njne 0xfffffff2\r\n"},
    {"{232,0,0,0,128}", "\r\ncall 0x80000005\r\n"},
    // With 66 the target wraps to 16 bits, in the digits of its encoding.
    {"{102,233,253,255}", "\r\njmp 0x0001\r\n"},
    {"{102,235,254}", "\r\njmp 0x00000001\r\n"},
    // A jump into the middle of an instruction: the target says so.
    {"{235,1,184,144,144,144,195}", "\r\njmp 0x00000003\r\nmov eax, 0xc3909090\r\n"},
    // Far pointers, displacements and immediates are absolute.
    {"{154,0,16,64,0,8,0}", "\r\ncall far 0x0008 : 0x00401000\r\n"},
    {"{139,5,0,16,64,0}", "\r\nmov eax, dword ptr [0x00401000]\r\n"},
    {"{255,37,0,32,64,0}", "\r\njmp dword ptr [0x00402000]\r\n"},

    // A byte where no instruction begins is a "db" line of its own, and
    // decoding goes on at the next byte.
    {"{15,4}", "\r\ndb 0x0f\r\ndb 0x04\r\n"},
    {"{144,15,4,144}", "\r\nnop \r\ndb 0x0f\r\nadd al, 0x90\r\n"},
    {"{255,255,144,195}", "\r\ndb 0xff\r\ndb 0xff\r\nnop \r\nret \r\n"},
    {"{240,144,195}", "\r\ndb 0xf0\r\nnop \r\nret \r\n"},  // LOCK on nop
    // An instruction that would need bytes past the end is listed byte by
    // byte: nothing after the bytes is read as part of it.
    {"{144,232,0}", "\r\nnop \r\ndb 0xe8\r\ndb 0x00\r\n"},
    {"{184,1}", "\r\ndb 0xb8\r\ndb 0x01\r\n"},
    {"{144,102}", "\r\nnop \r\ndb 0x66\r\n"},  // a prefix alone at the end
    // 15 bytes is the longest instruction: 14 prefixes and nop decode, 15
    // prefixes and nop are one byte too long.
    {"{102,102,102,102,102,102,102,102,102,102,102,102,102,102,144}", "\r\nnop \r\n"},
    {"{102,102,102,102,102,102,102,102,102,102,102,102,102,102,102,144}",
     "\r\ndb 0x66\r\nnop \r\n"},
};

}  // namespace varnock::cases
