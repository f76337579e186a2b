// Internal to decoder: the tables of the library's text, the data that
// decides by encoding what the text of an instruction is: names and operand
// lists, the word before a string instruction, the keywords of memory
// operands, the digits of immediates, displacements and branch targets.
// text_tables.cpp holds the rows; instruction_text.cpp chooses the operand
// list by them and writes it. A new rule is a new row, and every row has a
// case in tests/decoder/decoder_cases.h, which decoder_native_test checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace varnock::text {

constexpr int kAny = -1;

// The opcode maps the tables are keyed on. kOther is every other encoding
// (VEX, EVEX, XOP, ...); kAny, in a row, matches any map.
enum class Map : std::uint8_t { kOneByte, k0F, k0F38, k0F3A, k3DNow, kOther, kAny };
constexpr std::size_t kMapCount = 6;  // the maps an instruction is in: all but kAny

enum class Form : std::uint8_t { kAny, kRegister, kMemory };  // ModRM.mod 3, or not

// The prefix that selects among encodings of one opcode: the last F2 or F3,
// else 66.
enum class Prefix : std::uint8_t { kAny, kNone, k66, kF3, kF2 };

// The encodings a row applies to: an opcode range of a map, narrowed by the
// selecting prefix, ModRM and the first immediate byte (3DNow!'s suffix is
// the opcode of map k3DNow). Rows read as `At(Map::k0F, 0x18).Reg(4).Memory()`.
struct Encoding {
  Map map = Map::kAny;
  std::uint8_t first = 0x00;  // opcodes first to last
  std::uint8_t last = 0xFF;
  Prefix prefix = Prefix::kAny;
  int reg = kAny;  // ModRM.reg
  int rm = kAny;   // ModRM.rm
  Form form = Form::kAny;
  int immediate = kAny;  // the first immediate byte

  constexpr Encoding With(Prefix p) const {
    Encoding copy = *this;
    copy.prefix = p;
    return copy;
  }
  constexpr Encoding Reg(int r) const {
    Encoding copy = *this;
    copy.reg = r;
    return copy;
  }
  constexpr Encoding Rm(int r) const {
    Encoding copy = *this;
    copy.rm = r;
    return copy;
  }
  constexpr Encoding Register() const {
    Encoding copy = *this;
    copy.form = Form::kRegister;
    return copy;
  }
  constexpr Encoding Memory() const {
    Encoding copy = *this;
    copy.form = Form::kMemory;
    return copy;
  }
  constexpr Encoding Immediate(int i) const {
    Encoding copy = *this;
    copy.immediate = i;
    return copy;
  }
};

constexpr Encoding At(Map map, std::uint8_t opcode) { return {map, opcode, opcode}; }
constexpr Encoding Range(Map map, std::uint8_t first, std::uint8_t last) {
  return {map, first, last};
}
constexpr Encoding kEveryEncoding{};

// Which operands the text lists, from those Zydis shows.
enum class Operands : std::uint8_t {
  kAsDecoded,
  kWithoutLast,      // "aam ", "pclmullqlqdq xmm0, xmm3": without the immediate
  kSwapped,          // "xchg eax, edx": the accumulator first
  kStackTopFirst,    // "fld st(0), st(3)": st(0) too, which Zydis leaves out
  kWithoutStackTop,  // "fucomp st(3)": without st(0), which Zydis writes
  kRmOnly,           // "nop eax", "hint_nop dword ptr [eax]": the ModRM.rm operand
                     //   alone, a general register or memory of the operand size
  kEncodedOnly,      // "vmrun ", "invlpga ": only the operands the encoding names
                     //   (in ModRM or the opcode), none that it implies
};

// The mnemonic table: an encoding whose name, or operand list, differs from
// Zydis's. The first row that matches an instruction applies.
struct MnemonicRule {
  Encoding encoding;
  const char* name = nullptr;  // nullptr: Zydis's name
  Operands operands = Operands::kAsDecoded;
};

// The string instructions, whose memory operands are not written: an fs or
// gs override is written before the mnemonic instead ("fs movsb ").
struct SegmentWordRule {
  Encoding encoding;
};

// How the keyword of a memory operand follows from its encoding.
enum class Keyword : std::uint8_t {
  kBySize,       // the size table's keyword for the operand's size
  kNone,         // none, a second space in its place: "frstor  [esi]"
  kByte,         // "byte ptr": the byte that names a cache line (clflush)
  kOperandSize,  // the operand size's: lea's address, "lea eax, dword ptr [esp+0x08]"
};

struct KeywordRule {
  Encoding encoding;
  Keyword keyword;
};

// The size table: the keyword of a memory operand of `bits` bits; kAny
// matches every size.
struct SizeKeywordRule {
  int bits;
  const char* keyword;  // "dword ptr"; "" for none, which leaves its space: "fxsave  [eax]"
};

// How an immediate's digits follow from its encoding.
enum class ImmediateWidth : std::uint8_t {
  kAsEncoded,    // the encoded bytes' digits: 2 for imm8, 4 for imm16, 8 for imm32
  kEightDigits,  // zero-extended, 8 digits: "add cl, 0x000000FF", "test ax, 0x00008000"
  kSignedByte,   // 83: 01-7F as 2 digits; else sign-extended to the operand size
                 //   (16-bit operands: always, 4 digits)
  kFactorByte,   // 6B: 00-7F as 2 digits; else sign-extended to the operand size
  kShiftCount,   // C1: 01-7F as 2 digits; else zero-extended, 8 digits
                 //   (16-bit operands: 4 digits)
  kPushByte,     // 6A: sign-extended to 32 bits, 8 digits, 66 or not
  kImpliedOne,   // D0, D1: the count 1 the opcode implies, a bare "1 "
};

struct ImmediateRule {
  Encoding encoding;
  ImmediateWidth width;
};

// The branch target table: the digits of a target with a 16-bit operand size
// (66), which depend on the encoding. Every encoding of a relative branch
// has a row.
struct TargetRule {
  Encoding encoding;
  int digits;
};

// Where a displacement is written: after a register ("[ebp-0x04]") or, with
// no base register, as an address first ("[0x00402010+edi*4]").
enum class Placement : std::uint8_t { kAfterRegister, kAddress };

// The displacement table: the digits of a displacement by its placement and
// by its encoded size (after a register) or the address size (as an address).
struct DisplacementRule {
  Placement placement;
  unsigned bits;
  int digits;
};

std::span<const MnemonicRule> MnemonicRules();
std::span<const SegmentWordRule> SegmentWordRules();
std::span<const KeywordRule> KeywordRules();
std::span<const SizeKeywordRule> SizeKeywordRules();
std::span<const ImmediateRule> ImmediateRules();
std::span<const TargetRule> TargetRules();
std::span<const DisplacementRule> DisplacementRules();

}  // namespace varnock::text
