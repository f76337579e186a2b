// The decoding DLL through its export, as the program uses it: loaded by
// file name, `_Disasm@4` looked up by name, called with a zero-filled record
// whose Options are 0x10000.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "decoder/disasm_record.h"

namespace varnock {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The entry of the DLL, bound on first use and kept until the process ends.
DisasmEntry Entry() {
  static const DisasmEntry entry = [] {
    HMODULE module = LoadLibraryA(VARNOCK_DECODER_FILE);
    FARPROC entry = module ? GetProcAddress(module, kDisasmEntryName) : nullptr;
    // void (*)() first: the one function type any function pointer casts to
    // without a warning.
    return reinterpret_cast<DisasmEntry>(reinterpret_cast<void (*)()>(entry));
  }();
  return entry;
}

// A record as the program prepares it, followed by a sentinel that shows
// writes past the record's end.
struct RecordUnderTest {
  DisasmRecord record{};
  std::array<std::uint8_t, 64> after{};

  explicit RecordUnderTest(const std::uint8_t* bytes, std::uint64_t virtualAddr = 0,
                           std::uint32_t securityBlock = 0, std::uint32_t archi = 0) {
    record.EIP = reinterpret_cast<std::uintptr_t>(bytes);
    record.VirtualAddr = virtualAddr;
    record.SecurityBlock = securityBlock;
    record.Archi = archi;
    record.Options = kPrefixedNumeral;
    std::snprintf(record.CompleteInstr, sizeof record.CompleteInstr, "untouched");
    after.fill(0xA5);
  }

  // Calls the entry once and checks what every call keeps: nothing of the
  // record but CompleteInstr changes, nothing after it is written, and the
  // text is terminated within its 64 characters.
  std::int32_t Decode() {
    const RecordUnderTest before = *this;
    const std::int32_t result = Entry()(&record);
    const auto* now = reinterpret_cast<const std::uint8_t*>(this);
    const auto* was = reinterpret_cast<const std::uint8_t*>(&before);
    const std::size_t textBegin = offsetof(DisasmRecord, CompleteInstr);
    const std::size_t textEnd = textBegin + sizeof record.CompleteInstr;
    for (std::size_t i = 0; i < sizeof *this; ++i) {
      if ((i < textBegin || i >= textEnd) && now[i] != was[i]) {
        ADD_FAILURE() << "byte " << i << " of the record or after it was written";
        break;
      }
    }
    EXPECT_NE(std::memchr(record.CompleteInstr, '\0', sizeof record.CompleteInstr), nullptr);
    return result;
  }

  std::string Text() const {
    return std::string(record.CompleteInstr, strnlen(record.CompleteInstr, 64));
  }
};

// Decodes `bytes` instruction by instruction as the disassemble command
// does (no SecurityBlock, 15 zero bytes after a copy of them), and gives
// each call's text; a call that finds no known instruction ends the list.
std::vector<std::string> DecodeAll(const Bytes& bytes, std::uint64_t virtualAddr,
                                   std::uint32_t archi) {
  Bytes copy = bytes;
  copy.resize(bytes.size() + 15);
  std::vector<std::string> texts;
  std::size_t position = 0;
  while (position < bytes.size()) {
    const std::uint64_t address = virtualAddr ? virtualAddr + position : 0;
    RecordUnderTest call(copy.data() + position, address, 0, archi);
    const std::int32_t length = call.Decode();
    texts.push_back(call.Text());
    if (length == kUnknownOpcode) {
      return texts;
    }
    if (length <= 0 || length > 15) {
      ADD_FAILURE() << "result " << length << " at byte " << position;
      return texts;
    }
    position += static_cast<std::size_t>(length);
  }
  EXPECT_EQ(position, bytes.size()) << "the last instruction's length runs past the bytes";
  return texts;
}

// One call of the entry at VirtualAddr 0x401000, with 15 zero bytes after
// the instruction's.
struct OneCall {
  std::int32_t result;
  std::string text;
};

OneCall DecodeOne(const Bytes& bytes) {
  Bytes copy = bytes;
  copy.resize(bytes.size() + 15);
  RecordUnderTest call(copy.data(), 0x401000);
  const std::int32_t result = call.Decode();
  return {result, call.Text()};
}

struct ReferenceCase {
  Bytes bytes;
  std::int32_t length;  // the entry's result
  const char* text;     // before the program lowers it
};

// Decodes each case's bytes at 0x401000 and checks its result and text.
template <std::size_t N>
void ExpectEachCase(const ReferenceCase (&cases)[N]) {
  ASSERT_NE(Entry(), nullptr) << VARNOCK_DECODER_FILE << " or its entry not found";
  for (const ReferenceCase& c : cases) {
    SCOPED_TRACE(c.text);
    const OneCall call = DecodeOne(c.bytes);
    EXPECT_EQ(call.result, c.length);
    EXPECT_EQ(call.text, c.text);
  }
}

// The reference table of the library's text: one row per convention, and
// the rows where the text is right and BeaEngine r172's is not ("r172" in
// the comment).
TEST(DecoderTest, WritesTheReferenceTable) {
  const ReferenceCase cases[] = {
      // Memory operands.
      {{0x8B, 0x7E, 0x00}, 3, "mov edi, dword ptr [esi+0x00]"},
      {{0x8B, 0x86, 0x00, 0x00, 0x00, 0x00}, 6, "mov eax, dword ptr [esi+0x00000000]"},
      {{0x8B, 0x44, 0x35, 0x00}, 4, "mov eax, dword ptr [ebp+esi+0x00]"},
      {{0x8B, 0x04, 0x37}, 3, "mov eax, dword ptr [edi+esi]"},
      {{0x67, 0x8B, 0x01}, 3, "mov eax, dword ptr [bx+di]"},
      {{0x8B, 0x04, 0xBD, 0x10, 0x20, 0x40, 0x00}, 7, "mov eax, dword ptr [0x00402010+edi*4]"},
      {{0x8D, 0x0C, 0xB5, 0x00, 0x00, 0x00, 0x00}, 7, "lea ecx, dword ptr [0x00000000+esi*4]"},
      {{0x8B, 0x04, 0x85, 0x00, 0x00, 0xF0, 0xFF}, 7, "mov eax, dword ptr [0xFFF00000+eax*4]"},
      {{0x66, 0x0F, 0x6F, 0x4E, 0x10}, 5, "movdqa xmm1, dqword ptr [esi+0x10]"},
      {{0xDD, 0x26}, 2, "frstor  [esi]"},
      {{0xDF, 0x26}, 2, "fbld  [esi]"},
      // Mnemonics and operand lists.
      {{0x72, 0xFE}, 2, "jc 0x00401000"},
      {{0x74, 0x00}, 2, "je 0x00401002"},
      {{0x75, 0xF0}, 2, "jne 0x00400FF2"},
      {{0x77, 0xFE}, 2, "jnbe 0x00401000"},
      {{0x0F, 0x87, 0x00, 0x01, 0x00, 0x00}, 6, "ja 0x00401106"},
      {{0x0F, 0x8E, 0x00, 0x01, 0x00, 0x00}, 6, "jng 0x00401106"},
      {{0x0F, 0x8F, 0x00, 0x01, 0x00, 0x00}, 6, "jg 0x00401106"},
      {{0x0F, 0x94, 0xC1}, 3, "sete cl"},
      {{0x0F, 0x45, 0xC8}, 3, "cmovne ecx, eax"},
      {{0xD7}, 1, "xlatb "},
      {{0x9B}, 1, "wait "},
      {{0x92}, 1, "xchg eax, edx"},
      {{0xD1, 0xF0}, 2, "sal eax, 1 "},
      {{0xD4, 0x0A}, 2, "aam "},
      {{0x0F, 0x1F, 0x44, 0x00, 0x00}, 5, "nop dword ptr [eax+eax+0x00]"},
      {{0xF3, 0x66, 0xA7}, 3, "rep cmpsw "},
      {{0xDD, 0xEB}, 2, "fucomp st(3)"},
      {{0xD9, 0xCB}, 2, "fxch st(0), st(3)"},
      {{0xD9, 0xC3}, 2, "fld st(0), st(3)"},
      {{0xDF, 0xD3}, 2, "fstp8 st(3)"},
      {{0xDD, 0x7D, 0xFC}, 3, "fnstsw word ptr [ebp-0x04]"},  // r172: the waiting name
      {{0xDF, 0xE0}, 2, "fnstsw ax"},                         // r172: the waiting name
      {{0x66, 0x0F, 0x3A, 0x44, 0xC3, 0x00}, 6, "pclmullqlqdq xmm0, xmm3"},
      {{0x66, 0xE2, 0xFE}, 3, "loop 0x1001"},
      // Segments.
      {{0x64, 0xEA, 0x00, 0x10, 0x40, 0x00, 0x08, 0x00}, 8, "jmp far 0x0008 : 0x00401000"},
      {{0x64, 0xA4}, 2, "fs movsb "},
      {{0x26, 0x8B, 0x03}, 3, "mov eax, dword ptr [ebx]"},
      {{0x64, 0x8B, 0x0D, 0x18, 0x00, 0x00, 0x00}, 7, "mov ecx, dword ptr fs:[0x00000018]"},
      {{0x65, 0x8B, 0x0D, 0x18, 0x00, 0x00, 0x00}, 7, "mov ecx, dword ptr gs:[0x00000018]"},
      // Immediates.
      {{0x83, 0xC3, 0x10}, 3, "add ebx, 0x10"},
      {{0x83, 0x7D, 0x08, 0x00}, 4, "cmp dword ptr [ebp+0x08], 0x00000000"},
      {{0x83, 0xE4, 0xF0}, 3, "and esp, 0xFFFFFFF0"},
      {{0x6B, 0xC0, 0x1C}, 3, "imul eax, eax, 0x1C"},
      {{0x6B, 0xC1, 0xFF}, 3, "imul eax, ecx, 0xFFFFFFFF"},  // r172: 0xFF, a factor of 255
      {{0x80, 0x7D, 0x08, 0x41}, 4, "cmp byte ptr [ebp+0x08], 0x00000041"},
      {{0x80, 0xC1, 0xFF}, 3, "add cl, 0x000000FF"},  // r172: sign-extended
      {{0xC6, 0x45, 0xFF, 0x20}, 4, "mov byte ptr [ebp-0x01], 0x00000020"},
      {{0xC0, 0xE0, 0x04}, 3, "shl al, 0x00000004"},
      {{0xF6, 0xC2, 0x01}, 3, "test dl, 0x00000001"},
      {{0x66, 0xC1, 0xE0, 0x08}, 4, "shl ax, 0x0008"},
      {{0xC1, 0xE0, 0x00}, 3, "shl eax, 0x00000000"},
      {{0x66, 0xA9, 0x00, 0x80}, 4, "test ax, 0x00008000"},
      {{0x66, 0x6A, 0x10}, 3, "push 0x00000010"},
      {{0x3C, 0x80}, 2, "cmp al, 0x80"},
      {{0x6A, 0x01}, 2, "push 0x00000001"},
      {{0xB8, 0xEF, 0xBE, 0xAD, 0xDE}, 5, "mov eax, 0xDEADBEEF"},
      {{0xC2, 0x08, 0x00}, 3, "retn 0x0008"},
      // Lengths where r172's is wrong.
      {{0xC5, 0xF4, 0x58, 0xC2}, 4, "vaddps ymm0, ymm1, ymm2"},  // r172: lds
      {{0xF0, 0x90}, kUnknownOpcode, "??? "},                    // r172: LOCK accepted
      {{0x8E, 0xF8}, kUnknownOpcode, "??? "},                    // r172: segment register 7
      {{0x8D, 0xC0}, kUnknownOpcode, "??? "},                    // r172: lea of a register
      {{0xDE, 0xDF}, kUnknownOpcode, "??? "},
      // Texts where r172's is wrong.
      {{0x62, 0x00}, 2, "bound eax, qword ptr [eax]"},
      {{0x66, 0x0F, 0x2E, 0x00}, 4, "ucomisd xmm0, qword ptr [eax]"},
      {{0x0F, 0x29, 0x08}, 3, "movaps dqword ptr [eax], xmm1"},
      {{0x0F, 0x12, 0xC1}, 3, "movhlps xmm0, xmm1"},
      {{0x66, 0x0F, 0x3A, 0x22, 0xC0, 0x02}, 6, "pinsrd xmm0, eax, 0x02"},
      {{0xF3, 0x0F, 0xBD, 0xC1}, 4, "lzcnt eax, ecx"},
      {{0xF3, 0x0F, 0xBC, 0xC1}, 4, "tzcnt eax, ecx"},
      {{0x0F, 0xC7, 0xF0}, 3, "rdrand eax"},
  };
  ExpectEachCase(cases);
}

// The same rules on the encodings around the reference rows: every width of
// each immediate form, prefixes, addressing forms and operand lists.
TEST(DecoderTest, WritesEachEncodingByItsRule) {
  const ReferenceCase cases[] = {
      // Immediates.
      {{0x83, 0xC0, 0xFF}, 3, "add eax, 0xFFFFFFFF"},
      {{0x66, 0x83, 0xC0, 0x10}, 4, "add ax, 0x0010"},
      {{0x66, 0x83, 0xC0, 0xFF}, 4, "add ax, 0xFFFF"},
      {{0x66, 0x6B, 0xC3, 0x03}, 4, "imul ax, bx, 0x03"},
      {{0x66, 0x6B, 0xC3, 0xFD}, 4, "imul ax, bx, 0xFFFD"},
      {{0x6B, 0xC0, 0x00}, 3, "imul eax, eax, 0x00"},
      {{0xC1, 0xE2, 0xE1}, 3, "shl edx, 0x000000E1"},  // r172: sign-extended
      {{0xC1, 0xE0, 0x04}, 3, "shl eax, 0x04"},
      {{0xC1, 0xF8, 0x1F}, 3, "sar eax, 0x1F"},
      {{0xC1, 0xF0, 0x02}, 3, "sal eax, 0x02"},
      {{0xD3, 0xE0}, 2, "shl eax, cl"},
      {{0xD0, 0xE0}, 2, "shl al, 1 "},
      {{0x82, 0xC0, 0x01}, 3, "add al, 0x00000001"},
      {{0x6A, 0xFF}, 2, "push 0xFFFFFFFF"},
      {{0x68, 0x00, 0x10, 0x40, 0x00}, 5, "push 0x00401000"},
      {{0x66, 0x68, 0x34, 0x12}, 4, "push 0x1234"},
      {{0x05, 0x04, 0x00, 0x00, 0x00}, 5, "add eax, 0x00000004"},
      {{0x66, 0x05, 0x34, 0x12}, 4, "add ax, 0x00001234"},
      {{0x66, 0x81, 0xC1, 0x34, 0x12}, 5, "add cx, 0x1234"},
      {{0x81, 0xEC, 0x00, 0x01, 0x00, 0x00}, 6, "sub esp, 0x00000100"},
      {{0x66, 0xB8, 0x34, 0x12}, 4, "mov ax, 0x1234"},
      {{0x66, 0xC7, 0x00, 0x34, 0x12}, 5, "mov word ptr [eax], 0x1234"},
      {{0xC7, 0x45, 0xFC, 0x00, 0x00, 0x00, 0x00}, 7, "mov dword ptr [ebp-0x04], 0x00000000"},
      {{0xF7, 0xC1, 0x00, 0x00, 0x00, 0x80}, 6, "test ecx, 0x80000000"},
      {{0x69, 0xC0, 0x10, 0x00, 0x00, 0x00}, 6, "imul eax, eax, 0x00000010"},
      {{0xB0, 0x41}, 2, "mov al, 0x41"},
      {{0xA8, 0x01}, 2, "test al, 0x01"},
      {{0xE4, 0x60}, 2, "in al, 0x60"},
      {{0xCD, 0x80}, 2, "int 0x80"},
      {{0xD4, 0x10}, 2, "aam 0x10"},
      {{0xD5, 0x0A}, 2, "aad "},
      {{0xC8, 0x10, 0x00, 0x00}, 4, "enter 0x0010, 0x00"},
      {{0xCA, 0x08, 0x00}, 3, "retf 0x0008"},
      {{0x0F, 0xBA, 0xE0, 0x1F}, 4, "bt eax, 0x1F"},
      {{0x0F, 0xA4, 0xC2, 0x04}, 4, "shld edx, eax, 0x04"},
      {{0x66, 0x0F, 0x70, 0xC0, 0x1B}, 5, "pshufd xmm0, xmm0, 0x1B"},
      {{0x0F, 0xC2, 0xC1, 0x02}, 4, "cmpps xmm0, xmm1, 0x02"},
      {{0x66, 0x0F, 0x3A, 0x44, 0xC3, 0x11}, 6, "pclmulhqhqdq xmm0, xmm3"},
      // Memory operands.
      {{0x8B, 0x45, 0xFC}, 3, "mov eax, dword ptr [ebp-0x04]"},
      {{0x8B, 0x81, 0x00, 0xFF, 0xFF, 0xFF}, 6, "mov eax, dword ptr [ecx-0x00000100]"},
      {{0x8B, 0x04, 0x24}, 3, "mov eax, dword ptr [esp]"},
      {{0x8D, 0x74, 0x26, 0x00}, 4, "lea esi, dword ptr [esi+0x00]"},
      {{0x8D, 0x44, 0x24, 0x08}, 4, "lea eax, dword ptr [esp+0x08]"},
      {{0x8B, 0x44, 0x8E, 0x80}, 4, "mov eax, dword ptr [esi+ecx*4-0x80]"},
      {{0x8B, 0x04, 0x25, 0x00, 0x20, 0x40, 0x00}, 7, "mov eax, dword ptr [0x00402000]"},
      {{0xA1, 0x00, 0x20, 0x40, 0x00}, 5, "mov eax, dword ptr [0x00402000]"},
      {{0xA2, 0x00, 0x20, 0x40, 0x00}, 5, "mov byte ptr [0x00402000], al"},
      {{0x64, 0xA1, 0x30, 0x00, 0x00, 0x00}, 6, "mov eax, dword ptr fs:[0x00000030]"},
      {{0x3E, 0x8B, 0x00}, 3, "mov eax, dword ptr [eax]"},
      {{0x64, 0x8D, 0x00}, 3, "lea eax, dword ptr fs:[eax]"},
      {{0x2E, 0xFF, 0x24, 0x85, 0x00, 0x20, 0x40, 0x00}, 8, "jmp dword ptr [0x00402000+eax*4]"},
      {{0x67, 0x8B, 0x47, 0x02}, 4, "mov eax, dword ptr [bx+0x02]"},
      {{0x67, 0x8B, 0x87, 0x12, 0xFF}, 5, "mov eax, dword ptr [bx-0x00EE]"},
      {{0x67, 0xA1, 0x34, 0x12}, 4, "mov eax, dword ptr [0x1234]"},
      {{0x0F, 0xB6, 0x45, 0x08}, 4, "movzx eax, byte ptr [ebp+0x08]"},
      {{0xDF, 0x28}, 2, "fild qword ptr [eax]"},
      {{0xDB, 0x2E}, 2, "fld tbyte ptr [esi]"},
      {{0xDD, 0x30}, 2, "fnsave  [eax]"},
      {{0xD9, 0x30}, 2, "fnstenv  [eax]"},
      {{0xD9, 0x20}, 2, "fldenv  [eax]"},
      {{0xDF, 0x30}, 2, "fbstp  [eax]"},
      {{0x0F, 0xAE, 0x00}, 3, "fxsave  [eax]"},  // no keyword names 512 bytes
      {{0x0F, 0xAE, 0x38}, 3, "clflush byte ptr [eax]"},
      {{0x0F, 0x1A, 0x84, 0x88, 0x10, 0x00, 0x00, 0x00},
       8,
       "bndldx bnd0,  [eax+ecx+0x00000010]"},  // a bound table: index unscaled
      {{0xD9, 0x7D, 0xFE}, 3, "fnstcw word ptr [ebp-0x02]"},
      {{0x0F, 0x10, 0x00}, 3, "movups xmm0, dqword ptr [eax]"},
      {{0xF2, 0x0F, 0x10, 0x00}, 4, "movsd xmm0, qword ptr [eax]"},
      {{0x62, 0xF1, 0x7C, 0x48, 0x10, 0x40, 0x01}, 7, "vmovups zmm0, zmmword ptr [eax+0x40]"},
      // Prefixes and string instructions.
      {{0xF3, 0xA5}, 2, "rep movsd "},
      {{0xF3, 0xAB}, 2, "rep stosd "},
      {{0xF3, 0xA6}, 2, "rep cmpsb "},
      {{0xF2, 0xAE}, 2, "repne scasb "},
      {{0x65, 0xAD}, 2, "gs lodsd "},
      {{0x26, 0xA4}, 2, "movsb "},
      {{0xF0, 0x0F, 0xC1, 0x06}, 4, "lock xadd dword ptr [esi], eax"},
      {{0x3E, 0xFF, 0xE0}, 3, "jmp eax"},
      {{0x3E, 0x74, 0x00}, 3, "je 0x00401003"},
      // Branch targets.
      {{0xEB, 0x00}, 2, "jmp 0x00401002"},
      {{0xE9, 0xFB, 0x00, 0x00, 0x00}, 5, "jmp 0x00401100"},
      {{0xE8, 0xFB, 0xEF, 0xBF, 0xFF}, 5, "call 0x00000000"},
      {{0xE8, 0xFA, 0xEF, 0xBF, 0xFF}, 5, "call 0xFFFFFFFF"},  // wrapped, never 16 digits
      {{0x66, 0xE9, 0xFD, 0xFF}, 4, "jmp 0x1001"},
      {{0x0F, 0x82, 0x00, 0x01, 0x00, 0x00}, 6, "jc 0x00401106"},
      {{0x7F, 0x00}, 2, "jnle 0x00401002"},
      {{0xE3, 0x00}, 2, "jecxz 0x00401002"},
      {{0xFF, 0x25, 0x00, 0x20, 0x40, 0x00}, 6, "jmp dword ptr [0x00402000]"},
      {{0x9A, 0x00, 0x10, 0x40, 0x00, 0x10, 0x00}, 7, "call far 0x0010 : 0x00401000"},
      {{0x66, 0xEA, 0x00, 0x10, 0x08, 0x00}, 6, "jmp far 0x0008 : 0x1000"},
      // Mnemonics and registers.
      {{0x0F, 0x92, 0xC0}, 3, "setb al"},
      {{0x0F, 0x9F, 0xC0}, 3, "setnle al"},
      {{0x0F, 0x4C, 0xC1}, 3, "cmovl eax, ecx"},
      {{0x66, 0x92}, 2, "xchg ax, dx"},
      {{0x87, 0xCA}, 2, "xchg edx, ecx"},
      {{0x66, 0x0F, 0x1F, 0x84, 0x00, 0x00, 0x00, 0x00, 0x00},
       9,
       "nop word ptr [eax+eax+0x00000000]"},
      {{0xCB}, 1, "retf "},
      {{0xC3}, 1, "ret "},
      {{0xCC}, 1, "int3 "},
      {{0x99}, 1, "cdq "},
      {{0xDE, 0xC1}, 2, "faddp st(1), st(0)"},
      {{0xD8, 0xC1}, 2, "fadd st(0), st(1)"},
      {{0xDD, 0xD8}, 2, "fstp st(0)"},
      {{0xDD, 0xE1}, 2, "fucom st(1)"},
      {{0xD8, 0xD1}, 2, "fcom st(1)"},
      {{0xDC, 0xD1}, 2, "fcom2 st(1)"},
      {{0xDA, 0xE9}, 2, "fucompp "},
      {{0x0F, 0x28, 0xC1}, 3, "movaps xmm0, xmm1"},
  };
  ExpectEachCase(cases);
}

struct TextCase {
  Bytes bytes;
  std::vector<std::string> texts;  // one per instruction, before the program lowers them
  std::uint32_t archi = 0;
};

// The disassembler's edge cases, instruction by instruction as the program
// decodes them (VirtualAddr 0), and code of the other machine modes.
TEST(DecoderTest, DecodesTheDisassemblersEdgeCases) {
  const TextCase cases[] = {
      {{0x90, 0xC3}, {"nop ", "ret "}},
      {{0x0F, 0x04}, {"??? "}},
      {{0x90, 0x0F, 0x04, 0x90}, {"nop ", "??? "}},
      {{0x55, 0x8B, 0xEC}, {"push ebp", "mov ebp, esp"}},
      {{0x6A, 0x01}, {"push 0x00000001"}},
      {{0xB8, 0xEF, 0xBE, 0xAD, 0xDE}, {"mov eax, 0xDEADBEEF"}},
      // 16- and 64-bit code.
      {{0xB8, 0x34, 0x12}, {"mov ax, 0x1234"}, 16},
      {{0x8B, 0x47, 0x02}, {"mov ax, word ptr [bx+0x02]"}, 16},
      {{0x48, 0x89, 0xC8}, {"mov rax, rcx"}, 64},
      {{0x48, 0xB8, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11},
       {"mov rax, 0x1122334455667788"},
       64},
  };
  ASSERT_NE(Entry(), nullptr) << VARNOCK_DECODER_FILE << " or its entry not found";
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.texts.front());
    EXPECT_EQ(DecodeAll(c.bytes, 0, c.archi), c.texts);
  }
}

TEST(DecoderTest, ComputesTargetsFromEipWithoutVirtualAddr) {
  ASSERT_NE(Entry(), nullptr);
  Bytes call = {0xE8, 0x00, 0x00, 0x00, 0x00};
  call.resize(call.size() + 15);
  RecordUnderTest record(call.data());
  ASSERT_EQ(record.Decode(), 5);
  char expected[32];
  std::snprintf(expected, sizeof expected, "call 0x%08X",
                static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(call.data()) + 5));
  EXPECT_EQ(record.Text(), expected);
}

// The end of a readable page followed by an inaccessible one: any read past
// the bytes placed there faults.
class PageEnd {
 public:
  PageEnd() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    pageSize_ = info.dwPageSize;
    base_ = static_cast<std::uint8_t*>(
        VirtualAlloc(nullptr, 2 * pageSize_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old = 0;
    if (base_ && !VirtualProtect(base_ + pageSize_, pageSize_, PAGE_NOACCESS, &old)) {
      VirtualFree(base_, 0, MEM_RELEASE);
      base_ = nullptr;
    }
  }
  ~PageEnd() {
    if (base_) {
      VirtualFree(base_, 0, MEM_RELEASE);
    }
  }
  PageEnd(const PageEnd&) = delete;
  PageEnd& operator=(const PageEnd&) = delete;

  bool ok() const { return base_ != nullptr; }

  // Copies the first `count` bytes so that they end at the page boundary.
  const std::uint8_t* Place(const Bytes& bytes, std::size_t count) {
    std::uint8_t* start = base_ + pageSize_ - count;
    std::memcpy(start, bytes.data(), count);
    return start;
  }

 private:
  std::uint8_t* base_ = nullptr;
  std::size_t pageSize_ = 0;
};

struct BoundCase {
  Bytes bytes;
  std::uint32_t securityBlock;  // also the bytes readable before the page ends; 0: all of them
  std::int32_t result;
};

TEST(DecoderTest, ReadsNothingPastTheInstructionOrTheSecurityBlock) {
  ASSERT_NE(Entry(), nullptr);
  PageEnd page;
  ASSERT_TRUE(page.ok());
  const Bytes call = {0xE8, 0x00, 0x00, 0x00, 0x00};
  const BoundCase cases[] = {
      {{0x90}, 0, 1},
      {call, 0, 5},
      {{0x0F, 0x04}, 0, kUnknownOpcode},
      {{0x90}, 1, 1},
      {call, 5, 5},            // ends exactly at the block
      {call, 4, kOutOfBlock},  // one byte past it
      {call, 100, 5},          // a block beyond 15 bytes limits nothing
      {{0x0F, 0x04}, 1, kOutOfBlock},
      {{0x0F, 0x04}, 2, kUnknownOpcode},
      {{0xC5, 0xF8, 0x77}, 1, kOutOfBlock},  // VEX or les: the second byte decides
      {{0x66, 0x66, 0x66, 0xB8, 0x34, 0x12}, 5, kOutOfBlock},
  };
  for (const BoundCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "first byte " << int{c.bytes[0]} << ", block " << c.securityBlock);
    const std::size_t readable = c.securityBlock == 0
                                     ? c.bytes.size()
                                     : std::min<std::size_t>(c.securityBlock, c.bytes.size());
    RecordUnderTest record(page.Place(c.bytes, readable), 0, c.securityBlock);
    EXPECT_EQ(record.Decode(), c.result);
    if (c.result == kOutOfBlock) {
      EXPECT_EQ(record.Text(), "untouched");
    }
  }
}

TEST(DecoderTest, CutsTextsLongerThanTheRecordHolds) {
  ASSERT_NE(Entry(), nullptr);
  // EVEX with a mask, zeroing and a 32-bit displacement: 65 characters.
  Bytes fma = {0x62, 0xF2, 0x7D, 0xC9, 0xB8, 0x84, 0x30, 0x78, 0x56, 0x34, 0x12};
  const std::string full = "vfmadd231ps zmm0 {k1} {z}, zmm0, zmmword ptr [eax+esi+0x12345678]";
  fma.resize(fma.size() + 15);
  RecordUnderTest record(fma.data(), 0x401000);
  EXPECT_EQ(record.Decode(), 11);
  EXPECT_EQ(record.Text(), full.substr(0, 63));
}

// The names in the export directory of a loaded image, read from its PE
// headers.
std::vector<std::string> ExportedNames(HMODULE module) {
  const auto* base = reinterpret_cast<const std::uint8_t*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& entry =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  std::vector<std::string> names;
  if (entry.Size == 0) {
    return names;
  }
  const auto* exports =
      reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
  const auto* nameOffsets = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    names.emplace_back(reinterpret_cast<const char*>(base + nameOffsets[i]));
  }
  return names;
}

TEST(DecoderTest, ExportsTheEntryAndTheVersionItAnswersTo) {
  HMODULE module = LoadLibraryA(VARNOCK_DECODER_FILE);
  ASSERT_NE(module, nullptr);
  const std::vector<std::string> expected = {kRevisionEntryName, kVersionEntryName,
                                             kDisasmEntryName};
  EXPECT_EQ(ExportedNames(module), expected);  // the directory keeps its names sorted

  const struct {
    const char* entry;
    const char* text;
  } versions[] = {{kVersionEntryName, "4.1"}, {kRevisionEntryName, "172"}};
  for (const auto& version : versions) {
    SCOPED_TRACE(version.entry);
    FARPROC address = GetProcAddress(module, version.entry);
    ASSERT_NE(address, nullptr);
    const auto entry = reinterpret_cast<VersionEntry>(reinterpret_cast<void (*)()>(address));
    const char* first = entry();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, version.text);
    EXPECT_EQ(entry(), first);  // one constant string, not a buffer filled anew
  }
}

}  // namespace
}  // namespace varnock
