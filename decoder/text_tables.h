// Internal to decoder: the tables of the library's text, the data that
// decides by encoding what the text of an instruction is (names and operand
// lists, the digits of immediates, displacements and branch targets).
// text_tables.cpp holds the rows; instruction_text.cpp applies them.
#pragma once

#include <Zydis/Zydis.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace varnock::text {

constexpr int kAny = -1;

// The legacy opcode maps the tables are keyed on.
enum class Map : std::uint8_t { kOneByte, k0F, k0F3A };
constexpr std::size_t kMapCount = 3;

enum class Form : std::uint8_t { kAny, kRegister, kMemory };  // ModRM.mod 3, or not

// Which operands the text lists, from those Zydis shows.
enum class Operands : std::uint8_t {
  kAsDecoded,
  kWithoutLast,      // "aam ", "pclmullqlqdq xmm0, xmm3": without the immediate
  kSwapped,          // "xchg eax, edx": the accumulator first
  kStackTopFirst,    // "fld st(0), st(3)": st(0) too, which Zydis leaves out
  kWithoutStackTop,  // "fucomp st(3)": without st(0), which Zydis writes
  kRmOnly,           // "nop eax", "hint_nop dword ptr [eax]": the ModRM.rm operand
                     //   alone, a general register or memory of the operand size
};

// One row of the mnemonic table: an encoding whose name, or operand list,
// differs from Zydis's. The first row that matches an instruction applies.
struct MnemonicRule {
  Map map;
  std::uint8_t opcode;
  int reg = kAny;  // ModRM.reg
  int rm = kAny;   // ModRM.rm
  Form form = Form::kAny;
  int immediate = kAny;                            // the first immediate byte
  ZydisMnemonic decoded = ZYDIS_MNEMONIC_INVALID;  // Zydis's mnemonic; INVALID: any
  const char* name = nullptr;                      // nullptr: Zydis's name
  Operands operands = Operands::kAsDecoded;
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
};

// One row of the immediate table; every immediate not listed is kAsEncoded.
struct ImmediateRule {
  Map map;
  std::uint8_t opcode;
  ImmediateWidth width;
};

// One row of the branch target table: the digits of a target with a 16-bit
// operand size (66), which depend on the encoding; unlisted: 4.
struct TargetRule {
  Map map;
  std::uint8_t first;  // opcodes first to last
  std::uint8_t last;
  int digits;
};

// The digits of a displacement written after a register, by its encoded
// size in bits (8, 16 or 32).
int DisplacementDigits(unsigned bits);

std::span<const MnemonicRule> MnemonicRules();
std::span<const ImmediateRule> ImmediateRules();
std::span<const TargetRule> TargetRules();

}  // namespace varnock::text
