// The rows of the text tables, in the order of the conventions they
// implement: names and operand lists, immediates, branch targets,
// displacements.
#include "decoder/text_tables.h"

namespace varnock::text {
namespace {

constexpr MnemonicRule Named(Map map, std::uint8_t opcode, const char* name) {
  return {.map = map, .opcode = opcode, .name = name};
}
constexpr MnemonicRule Listed(Map map, std::uint8_t opcode, Operands operands) {
  return {.map = map, .opcode = opcode, .operands = operands};
}
// A register form of the x87 escapes D8-DF: ModRM.reg names the instruction.
constexpr MnemonicRule X87(std::uint8_t opcode, int reg, const char* name,
                           Operands operands = Operands::kAsDecoded) {
  return {.map = Map::kOneByte,
          .opcode = opcode,
          .reg = reg,
          .form = Form::kRegister,
          .name = name,
          .operands = operands};
}
// The x87 control instructions of DB E0-E7, one per ModRM.rm.
constexpr MnemonicRule X87Control(int rm, const char* name) {
  return {.map = Map::kOneByte,
          .opcode = 0xDB,
          .reg = 4,
          .rm = rm,
          .form = Form::kRegister,
          .name = name};
}
// An encoding of the hint-NOP space that keeps Zydis's name and operands.
constexpr MnemonicRule Kept(std::uint8_t opcode, ZydisMnemonic decoded) {
  return {.map = Map::k0F, .opcode = opcode, .decoded = decoded};
}
constexpr MnemonicRule HintNop(std::uint8_t opcode) {
  return {.map = Map::k0F, .opcode = opcode, .name = "hint_nop", .operands = Operands::kRmOnly};
}
constexpr MnemonicRule Pclmul(std::uint8_t immediate, const char* name) {
  return {.map = Map::k0F3A,
          .opcode = 0x44,
          .immediate = immediate,
          .name = name,
          .operands = Operands::kWithoutLast};
}

constexpr MnemonicRule kMnemonicRules[] = {
    // Conditional jumps, short (70-7F).
    Named(Map::kOneByte, 0x70, "jo"),
    Named(Map::kOneByte, 0x71, "jno"),
    Named(Map::kOneByte, 0x72, "jc"),
    Named(Map::kOneByte, 0x73, "jnc"),
    Named(Map::kOneByte, 0x74, "je"),
    Named(Map::kOneByte, 0x75, "jne"),
    Named(Map::kOneByte, 0x76, "jbe"),
    Named(Map::kOneByte, 0x77, "jnbe"),
    Named(Map::kOneByte, 0x78, "js"),
    Named(Map::kOneByte, 0x79, "jns"),
    Named(Map::kOneByte, 0x7A, "jp"),
    Named(Map::kOneByte, 0x7B, "jnp"),
    Named(Map::kOneByte, 0x7C, "jl"),
    Named(Map::kOneByte, 0x7D, "jnl"),
    Named(Map::kOneByte, 0x7E, "jle"),
    Named(Map::kOneByte, 0x7F, "jnle"),
    // Near (0F 80-8F): the same except 0F 87 "ja", 0F 8E "jng", 0F 8F "jg".
    Named(Map::k0F, 0x80, "jo"),
    Named(Map::k0F, 0x81, "jno"),
    Named(Map::k0F, 0x82, "jc"),
    Named(Map::k0F, 0x83, "jnc"),
    Named(Map::k0F, 0x84, "je"),
    Named(Map::k0F, 0x85, "jne"),
    Named(Map::k0F, 0x86, "jbe"),
    Named(Map::k0F, 0x87, "ja"),
    Named(Map::k0F, 0x88, "js"),
    Named(Map::k0F, 0x89, "jns"),
    Named(Map::k0F, 0x8A, "jp"),
    Named(Map::k0F, 0x8B, "jnp"),
    Named(Map::k0F, 0x8C, "jl"),
    Named(Map::k0F, 0x8D, "jnl"),
    Named(Map::k0F, 0x8E, "jng"),
    Named(Map::k0F, 0x8F, "jg"),
    // SETcc and CMOVcc: "e" and "ne" where Zydis writes "z" and "nz".
    Named(Map::k0F, 0x94, "sete"),
    Named(Map::k0F, 0x95, "setne"),
    Named(Map::k0F, 0x44, "cmove"),
    Named(Map::k0F, 0x45, "cmovne"),
    // D7 "xlatb", 9B "wait"; ret with a count and the far returns.
    Named(Map::kOneByte, 0xD7, "xlatb"),
    Named(Map::kOneByte, 0x9B, "wait"),
    Named(Map::kOneByte, 0xC2, "retn"),
    Named(Map::kOneByte, 0xCA, "retf"),
    Named(Map::kOneByte, 0xCB, "retf"),
    // 91-97: the accumulator first.
    Listed(Map::kOneByte, 0x91, Operands::kSwapped),
    Listed(Map::kOneByte, 0x92, Operands::kSwapped),
    Listed(Map::kOneByte, 0x93, Operands::kSwapped),
    Listed(Map::kOneByte, 0x94, Operands::kSwapped),
    Listed(Map::kOneByte, 0x95, Operands::kSwapped),
    Listed(Map::kOneByte, 0x96, Operands::kSwapped),
    Listed(Map::kOneByte, 0x97, Operands::kSwapped),
    // Shift group /6 is "sal" (/4 stays "shl").
    {.map = Map::kOneByte, .opcode = 0xC0, .reg = 6, .name = "sal"},
    {.map = Map::kOneByte, .opcode = 0xC1, .reg = 6, .name = "sal"},
    {.map = Map::kOneByte, .opcode = 0xD0, .reg = 6, .name = "sal"},
    {.map = Map::kOneByte, .opcode = 0xD1, .reg = 6, .name = "sal"},
    {.map = Map::kOneByte, .opcode = 0xD2, .reg = 6, .name = "sal"},
    {.map = Map::kOneByte, .opcode = 0xD3, .reg = 6, .name = "sal"},
    // D4/D5 with the default base 0A: no operand, "aam ", "aad ".
    {.map = Map::kOneByte, .opcode = 0xD4, .immediate = 0x0A, .operands = Operands::kWithoutLast},
    {.map = Map::kOneByte, .opcode = 0xD5, .immediate = 0x0A, .operands = Operands::kWithoutLast},
    // x87 register forms: "fld st(0), st(3)", "fxch st(0), st(3)", "fucomp st(3)";
    // D8 D0-DF, fcom and fcomp, name st(0) first.
    X87(0xD9, 0, nullptr, Operands::kStackTopFirst),
    X87(0xD9, 1, nullptr, Operands::kStackTopFirst),
    X87(0xDD, 5, nullptr, Operands::kWithoutStackTop),
    X87(0xD8, 2, nullptr, Operands::kStackTopFirst),
    X87(0xD8, 3, nullptr, Operands::kStackTopFirst),
    // The undocumented aliases keep one operand: "fcom2 st(i)", "fstp8 st(i)".
    X87(0xD9, 3, "fstp1"),
    X87(0xDC, 2, "fcom2"),
    X87(0xDC, 3, "fcomp3"),
    X87(0xDD, 1, "fxch4", Operands::kStackTopFirst),
    X87(0xDE, 2, "fcomp5"),
    X87(0xDF, 1, "fxch7", Operands::kStackTopFirst),
    X87(0xDF, 2, "fstp8"),
    X87(0xDF, 3, "fstp9"),
    // DB E0, E1, E4: the 8087/287 control instructions.
    X87Control(0, "fneni"),
    X87Control(1, "fndisi"),
    X87Control(4, "fnsetpm"),
    // The multi-byte NOP 0F 1F: its r/m operand alone, whatever ModRM.reg holds.
    Listed(Map::k0F, 0x1F, Operands::kRmOnly),
    // The hint-NOP space 0F 19-1E: "hint_nop" and its r/m operand alone, MPX
    // included; endbr32, endbr64 and cldemote keep their names.
    Kept(0x1E, ZYDIS_MNEMONIC_ENDBR32),
    Kept(0x1E, ZYDIS_MNEMONIC_ENDBR64),
    Kept(0x1C, ZYDIS_MNEMONIC_CLDEMOTE),
    HintNop(0x19),
    HintNop(0x1A),
    HintNop(0x1B),
    HintNop(0x1C),
    HintNop(0x1D),
    HintNop(0x1E),
    // 66 0F 3A 44 /r: the halves named in the mnemonic, no immediate.
    Pclmul(0x00, "pclmullqlqdq"),
    Pclmul(0x01, "pclmulhqlqdq"),
    Pclmul(0x10, "pclmullqhqdq"),
    Pclmul(0x11, "pclmulhqhqdq"),
};

constexpr ImmediateRule kImmediateRules[] = {
    // eAX short forms, imm32 or (66) imm16: 8 digits.
    {Map::kOneByte, 0x05, ImmediateWidth::kEightDigits},
    {Map::kOneByte, 0x0D, ImmediateWidth::kEightDigits},
    {Map::kOneByte, 0x15, ImmediateWidth::kEightDigits},
    {Map::kOneByte, 0x1D, ImmediateWidth::kEightDigits},
    {Map::kOneByte, 0x25, ImmediateWidth::kEightDigits},
    {Map::kOneByte, 0x2D, ImmediateWidth::kEightDigits},
    {Map::kOneByte, 0x35, ImmediateWidth::kEightDigits},
    {Map::kOneByte, 0x3D, ImmediateWidth::kEightDigits},
    {Map::kOneByte, 0xA9, ImmediateWidth::kEightDigits},
    // 80, 82, C0, C6, F6 (8-bit r/m, imm8): 8 digits.
    {Map::kOneByte, 0x80, ImmediateWidth::kEightDigits},
    {Map::kOneByte, 0x82, ImmediateWidth::kEightDigits},
    {Map::kOneByte, 0xC0, ImmediateWidth::kEightDigits},
    {Map::kOneByte, 0xC6, ImmediateWidth::kEightDigits},
    {Map::kOneByte, 0xF6, ImmediateWidth::kEightDigits},
    // Sign-extended imm8.
    {Map::kOneByte, 0x83, ImmediateWidth::kSignedByte},
    {Map::kOneByte, 0x6B, ImmediateWidth::kFactorByte},
    {Map::kOneByte, 0x6A, ImmediateWidth::kPushByte},
    {Map::kOneByte, 0xC1, ImmediateWidth::kShiftCount},
    // shld/shrd with an immediate count: 8 digits.
    {Map::k0F, 0xA4, ImmediateWidth::kEightDigits},
    {Map::k0F, 0xAC, ImmediateWidth::kEightDigits},
};

constexpr TargetRule kTargetRules[] = {
    // Eight digits: call rel16, jmp short, the short conditional jumps.
    {Map::kOneByte, 0xE8, 0xE8, 8},
    {Map::kOneByte, 0xEB, 0xEB, 8},
    {Map::kOneByte, 0x70, 0x7F, 8},
    // Four: jmp rel16, the near conditional jumps, loop/loope/loopne/jecxz.
    {Map::kOneByte, 0xE9, 0xE9, 4},
    {Map::k0F, 0x80, 0x8F, 4},
    {Map::kOneByte, 0xE0, 0xE3, 4},
};

}  // namespace

int DisplacementDigits(unsigned bits) {
  // 8-bit: two digits; 16-bit (67) and 32-bit: eight.
  return bits == 8 ? 2 : 8;
}

std::span<const MnemonicRule> MnemonicRules() { return kMnemonicRules; }
std::span<const ImmediateRule> ImmediateRules() { return kImmediateRules; }
std::span<const TargetRule> TargetRules() { return kTargetRules; }

}  // namespace varnock::text
