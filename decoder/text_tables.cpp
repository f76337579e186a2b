// The rows of the text tables, in the order of the conventions they
// implement: names and operand lists, string instructions, keywords,
// immediates, branch targets, displacements.
#include "decoder/text_tables.h"

namespace varnock::text {
namespace {

constexpr MnemonicRule Named(Encoding encoding, const char* name) {
  return {.encoding = encoding, .name = name};
}
constexpr MnemonicRule Listed(Encoding encoding, Operands operands) {
  return {.encoding = encoding, .operands = operands};
}
// A register form of the x87 escapes D8-DF: ModRM.reg names the instruction.
constexpr MnemonicRule X87(std::uint8_t opcode, int reg, const char* name,
                           Operands operands = Operands::kAsDecoded) {
  return {.encoding = At(Map::kOneByte, opcode).Reg(reg).Register(),
          .name = name,
          .operands = operands};
}
// The x87 control instructions of DB E0-E7, one per ModRM.rm.
constexpr MnemonicRule X87Control(int rm, const char* name) {
  return Named(At(Map::kOneByte, 0xDB).Reg(4).Rm(rm).Register(), name);
}
// An encoding of the hint-NOP space that names an instruction of current
// processors: Zydis's name and operands.
constexpr MnemonicRule Kept(Encoding encoding) { return {.encoding = encoding}; }
constexpr MnemonicRule HintNop(Encoding encoding) {
  return {.encoding = encoding, .name = "hint_nop", .operands = Operands::kRmOnly};
}
constexpr MnemonicRule Pclmul(std::uint8_t immediate, const char* name) {
  return {.encoding = At(Map::k0F3A, 0x44).Immediate(immediate),
          .name = name,
          .operands = Operands::kWithoutLast};
}

constexpr Map k1 = Map::kOneByte;
constexpr Map k0F = Map::k0F;

constexpr MnemonicRule kMnemonicRules[] = {
    // Conditional jumps, short (70-7F).
    Named(At(k1, 0x70), "jo"),
    Named(At(k1, 0x71), "jno"),
    Named(At(k1, 0x72), "jc"),
    Named(At(k1, 0x73), "jnc"),
    Named(At(k1, 0x74), "je"),
    Named(At(k1, 0x75), "jne"),
    Named(At(k1, 0x76), "jbe"),
    Named(At(k1, 0x77), "jnbe"),
    Named(At(k1, 0x78), "js"),
    Named(At(k1, 0x79), "jns"),
    Named(At(k1, 0x7A), "jp"),
    Named(At(k1, 0x7B), "jnp"),
    Named(At(k1, 0x7C), "jl"),
    Named(At(k1, 0x7D), "jnl"),
    Named(At(k1, 0x7E), "jle"),
    Named(At(k1, 0x7F), "jnle"),
    // Near (0F 80-8F): the same except 0F 87 "ja", 0F 8E "jng", 0F 8F "jg".
    Named(At(k0F, 0x80), "jo"),
    Named(At(k0F, 0x81), "jno"),
    Named(At(k0F, 0x82), "jc"),
    Named(At(k0F, 0x83), "jnc"),
    Named(At(k0F, 0x84), "je"),
    Named(At(k0F, 0x85), "jne"),
    Named(At(k0F, 0x86), "jbe"),
    Named(At(k0F, 0x87), "ja"),
    Named(At(k0F, 0x88), "js"),
    Named(At(k0F, 0x89), "jns"),
    Named(At(k0F, 0x8A), "jp"),
    Named(At(k0F, 0x8B), "jnp"),
    Named(At(k0F, 0x8C), "jl"),
    Named(At(k0F, 0x8D), "jnl"),
    Named(At(k0F, 0x8E), "jng"),
    Named(At(k0F, 0x8F), "jg"),
    // SETcc and CMOVcc: "e" and "ne" where Zydis writes "z" and "nz".
    Named(At(k0F, 0x94), "sete"),
    Named(At(k0F, 0x95), "setne"),
    Named(At(k0F, 0x44), "cmove"),
    Named(At(k0F, 0x45), "cmovne"),
    // D7 "xlatb", 9B "wait"; ret with a count and the far returns.
    Named(At(k1, 0xD7), "xlatb"),
    Named(At(k1, 0x9B), "wait"),
    Named(At(k1, 0xC2), "retn"),
    Named(Range(k1, 0xCA, 0xCB), "retf"),
    // 91-97: the accumulator first.
    Listed(Range(k1, 0x91, 0x97), Operands::kSwapped),
    // Shift group /6 is "sal" (/4 stays "shl").
    Named(Range(k1, 0xC0, 0xC1).Reg(6), "sal"),
    Named(Range(k1, 0xD0, 0xD3).Reg(6), "sal"),
    // D4/D5 with the default base 0A: no operand, "aam ", "aad ".
    Listed(Range(k1, 0xD4, 0xD5).Immediate(0x0A), Operands::kWithoutLast),
    // x87 register forms: "fld st(0), st(3)", "fxch st(0), st(3)", "fucomp st(3)";
    // D8 D0-DF, fcom and fcomp, name st(0) first.
    X87(0xD9, 0, nullptr, Operands::kStackTopFirst),
    X87(0xD9, 1, nullptr, Operands::kStackTopFirst),
    X87(0xDD, 5, nullptr, Operands::kWithoutStackTop),
    X87(0xD8, 2, nullptr, Operands::kStackTopFirst),
    X87(0xD8, 3, nullptr, Operands::kStackTopFirst),
    // The undocumented aliases: fstp1, fcom2, fcomp3, fcomp5, fstp8 and fstp9
    // keep one operand ("fcom2 st(i)", "fstp8 st(i)"); fxch4 and fxch7 name
    // st(0) first, as fxch does.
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
    // The register forms of 0F 01 name the instruction in ModRM: the operands
    // it implies are not written ("vmrun ", "invlpga ", "clzero "); smsw and
    // lmsw name theirs in ModRM.rm.
    Listed(At(k0F, 0x01).Register(), Operands::kEncodedOnly),
    // F3 0F 09 (wbinvd to Zydis).
    Named(At(k0F, 0x09).With(Prefix::kF3), "wbnoinvd"),
    // The multi-byte NOP 0F 1F: its r/m operand alone, whatever ModRM.reg holds.
    Listed(At(k0F, 0x1F), Operands::kRmOnly),
    // The hint-NOP space: 0F 18 with ModRM.reg 4-7 or a register operand
    // (0-3 on memory are the prefetches), and 0F 19-1E: "hint_nop" and its
    // r/m operand alone, MPX included; endbr32, endbr64 and cldemote keep
    // their names.
    HintNop(At(k0F, 0x18).Register()),
    HintNop(At(k0F, 0x18).Reg(4)),
    HintNop(At(k0F, 0x18).Reg(5)),
    HintNop(At(k0F, 0x18).Reg(6)),
    HintNop(At(k0F, 0x18).Reg(7)),
    Kept(At(k0F, 0x1E).With(Prefix::kF3).Reg(7).Rm(3).Register()),  // endbr32
    Kept(At(k0F, 0x1E).With(Prefix::kF3).Reg(7).Rm(2).Register()),  // endbr64
    Kept(At(k0F, 0x1C).With(Prefix::kNone).Reg(0).Memory()),        // cldemote
    HintNop(Range(k0F, 0x19, 0x1E)),
    // 66 0F 3A 44 /r: the halves named in the mnemonic, no immediate.
    Pclmul(0x00, "pclmullqlqdq"),
    Pclmul(0x01, "pclmulhqlqdq"),
    Pclmul(0x10, "pclmullqhqdq"),
    Pclmul(0x11, "pclmulhqhqdq"),
    // 3DNow!: AMD's names, where Zydis's table spells them "pfcpit1" and
    // "pfsqrt".
    Named(At(Map::k3DNow, 0xA6), "pfrcpit1"),
    Named(At(Map::k3DNow, 0x97), "pfrsqrt"),
};

// ins, outs, movs, cmps, stos, lods, scas.
constexpr SegmentWordRule kSegmentWordRules[] = {
    {Range(k1, 0x6C, 0x6F)},
    {Range(k1, 0xA4, 0xA7)},
    {Range(k1, 0xAA, 0xAF)},
};

constexpr KeywordRule kKeywordRules[] = {
    // lea's operand is an address: the operand size's keyword.
    {At(k1, 0x8D), Keyword::kOperandSize},
    // The x87 environment and state images and the packed BCD operands
    // (fldenv, fnstenv, frstor, fnsave, fbld, fbstp): no keyword.
    {At(k1, 0xD9).Reg(4).Memory(), Keyword::kNone},
    {At(k1, 0xD9).Reg(6).Memory(), Keyword::kNone},
    {At(k1, 0xDD).Reg(4).Memory(), Keyword::kNone},
    {At(k1, 0xDD).Reg(6).Memory(), Keyword::kNone},
    {At(k1, 0xDF).Reg(4).Memory(), Keyword::kNone},
    {At(k1, 0xDF).Reg(6).Memory(), Keyword::kNone},
    // clflush, clflushopt (66) and clwb (66 0F AE /6): the byte that names
    // the cache line.
    {At(k0F, 0xAE).Reg(7).Memory(), Keyword::kByte},
    {At(k0F, 0xAE).With(Prefix::k66).Reg(6).Memory(), Keyword::kByte},
    // Every other memory operand: the size table's keyword.
    {kEveryEncoding, Keyword::kBySize},
};

constexpr SizeKeywordRule kSizeKeywordRules[] = {
    {8, "byte ptr"},
    {16, "word ptr"},
    {32, "dword ptr"},
    {48, "fword ptr"},
    {64, "qword ptr"},
    {80, "tbyte ptr"},
    {128, "dqword ptr"},
    {256, "ymmword ptr"},
    {512, "zmmword ptr"},
    // A size with no keyword (512-byte fxsave images, xsave areas, 384-bit
    // Keylocker handles): an empty one, so two spaces come before the bracket.
    {kAny, ""},
};

constexpr ImmediateRule kImmediateRules[] = {
    // eAX short forms, imm32 or (66) imm16: 8 digits.
    {At(k1, 0x05), ImmediateWidth::kEightDigits},
    {At(k1, 0x0D), ImmediateWidth::kEightDigits},
    {At(k1, 0x15), ImmediateWidth::kEightDigits},
    {At(k1, 0x1D), ImmediateWidth::kEightDigits},
    {At(k1, 0x25), ImmediateWidth::kEightDigits},
    {At(k1, 0x2D), ImmediateWidth::kEightDigits},
    {At(k1, 0x35), ImmediateWidth::kEightDigits},
    {At(k1, 0x3D), ImmediateWidth::kEightDigits},
    {At(k1, 0xA9), ImmediateWidth::kEightDigits},
    // 80, 82, C0, C6, F6 (8-bit r/m, imm8): 8 digits.
    {At(k1, 0x80), ImmediateWidth::kEightDigits},
    {At(k1, 0x82), ImmediateWidth::kEightDigits},
    {At(k1, 0xC0), ImmediateWidth::kEightDigits},
    {At(k1, 0xC6), ImmediateWidth::kEightDigits},
    {At(k1, 0xF6), ImmediateWidth::kEightDigits},
    // Sign-extended imm8.
    {At(k1, 0x83), ImmediateWidth::kSignedByte},
    {At(k1, 0x6B), ImmediateWidth::kFactorByte},
    {At(k1, 0x6A), ImmediateWidth::kPushByte},
    {At(k1, 0xC1), ImmediateWidth::kShiftCount},
    // D0/D1 shift by 1: "shl eax, 1 ".
    {Range(k1, 0xD0, 0xD1), ImmediateWidth::kImpliedOne},
    // shld/shrd with an immediate count: 8 digits.
    {At(k0F, 0xA4), ImmediateWidth::kEightDigits},
    {At(k0F, 0xAC), ImmediateWidth::kEightDigits},
    // Every other immediate: the digits of its encoded bytes ("cmp al, 0x80").
    {kEveryEncoding, ImmediateWidth::kAsEncoded},
};

constexpr TargetRule kTargetRules[] = {
    // Eight digits: call rel16, jmp short, the short conditional jumps.
    {At(k1, 0xE8), 8},
    {At(k1, 0xEB), 8},
    {Range(k1, 0x70, 0x7F), 8},
    // Four: jmp rel16, the near conditional jumps, loop/loope/loopne/jecxz,
    // and xbegin (C7 F8), a near jump too.
    {At(k1, 0xE9), 4},
    {Range(k0F, 0x80, 0x8F), 4},
    {Range(k1, 0xE0, 0xE3), 4},
    {At(k1, 0xC7), 4},
};

constexpr DisplacementRule kDisplacementRules[] = {
    // After a register, by its encoded size: 8-bit in two digits, 16-bit
    // (67) and 32-bit in eight.
    {Placement::kAfterRegister, 8, 2},
    {Placement::kAfterRegister, 16, 8},
    {Placement::kAfterRegister, 32, 8},
    // As an address, by the address size: "[0x1234]" with 67, "[0x00402000]".
    {Placement::kAddress, 16, 4},
    {Placement::kAddress, 32, 8},
    {Placement::kAddress, 64, 16},
};

}  // namespace

std::span<const MnemonicRule> MnemonicRules() { return kMnemonicRules; }
std::span<const SegmentWordRule> SegmentWordRules() { return kSegmentWordRules; }
std::span<const KeywordRule> KeywordRules() { return kKeywordRules; }
std::span<const SizeKeywordRule> SizeKeywordRules() { return kSizeKeywordRules; }
std::span<const ImmediateRule> ImmediateRules() { return kImmediateRules; }
std::span<const TargetRule> TargetRules() { return kTargetRules; }
std::span<const DisplacementRule> DisplacementRules() { return kDisplacementRules; }

}  // namespace varnock::text
