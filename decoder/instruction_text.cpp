// The text of one instruction, Zydis's Intel formatter bent by its hooks to
// the conventions of the library's callers. Two tables hold what the text
// decides by encoding: the mnemonic table (names and operand lists) and the
// immediate table (how many digits an immediate gets). The hooks below apply
// the rest: memory operands, segments, prefixes, branch targets.
#include "decoder/instruction_text.h"

#include <array>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

namespace varnock {
namespace {

constexpr int kAny = -1;

// ---------------------------------------------------------------------------
// The mnemonic table: every legacy encoding whose name, or operand list,
// differs from Zydis's Intel style.

enum class Map : std::uint8_t { kOneByte, k0F, k0F3A };
constexpr std::size_t kMapCount = 3;

enum class Form : std::uint8_t { kAny, kRegister, kMemory };  // ModRM.mod 3, or not

// Which operands the text lists, from those Zydis shows.
enum class Operands : std::uint8_t {
  kAsDecoded,
  kWithoutLast,      // "aam ", "nop dword ptr [eax+eax+0x00]", "pclmullqlqdq xmm0, xmm3"
  kSwapped,          // "xchg eax, edx": the accumulator first
  kStackTopFirst,    // "fld st(0), st(3)": st(0) too, which Zydis leaves out
  kWithoutStackTop,  // "fucomp st(3)": without st(0), which Zydis writes
};

struct MnemonicRule {
  Map map;
  std::uint8_t opcode;
  int reg;  // ModRM.reg, or kAny
  Form form;
  int immediate;     // the first immediate byte, or kAny
  const char* name;  // nullptr: Zydis's name
  Operands operands = Operands::kAsDecoded;
};

constexpr MnemonicRule Named(Map map, std::uint8_t opcode, const char* name) {
  return {map, opcode, kAny, Form::kAny, kAny, name};
}
constexpr MnemonicRule X87(std::uint8_t opcode, int reg, const char* name,
                           Operands operands = Operands::kAsDecoded) {
  return {Map::kOneByte, opcode, reg, Form::kRegister, kAny, name, operands};
}

constexpr MnemonicRule kMnemonicRules[] = {
    // Conditional jumps, short: the names users have always read ("je", "jnbe").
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
    // Near: the same but for 87 "ja", 8E "jng" and 8F "jg".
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
    // One-byte names.
    Named(Map::kOneByte, 0xD7, "xlatb"),
    Named(Map::kOneByte, 0x9B, "wait"),
    Named(Map::kOneByte, 0xC2, "retn"),
    Named(Map::kOneByte, 0xCA, "retf"),
    Named(Map::kOneByte, 0xCB, "retf"),
    // Accumulator exchange: the accumulator first.
    {Map::kOneByte, 0x91, kAny, Form::kAny, kAny, nullptr, Operands::kSwapped},
    {Map::kOneByte, 0x92, kAny, Form::kAny, kAny, nullptr, Operands::kSwapped},
    {Map::kOneByte, 0x93, kAny, Form::kAny, kAny, nullptr, Operands::kSwapped},
    {Map::kOneByte, 0x94, kAny, Form::kAny, kAny, nullptr, Operands::kSwapped},
    {Map::kOneByte, 0x95, kAny, Form::kAny, kAny, nullptr, Operands::kSwapped},
    {Map::kOneByte, 0x96, kAny, Form::kAny, kAny, nullptr, Operands::kSwapped},
    {Map::kOneByte, 0x97, kAny, Form::kAny, kAny, nullptr, Operands::kSwapped},
    // Shift group /6: "sal" (Zydis reads it as shl, which /4 stays).
    {Map::kOneByte, 0xC0, 6, Form::kAny, kAny, "sal"},
    {Map::kOneByte, 0xC1, 6, Form::kAny, kAny, "sal"},
    {Map::kOneByte, 0xD0, 6, Form::kAny, kAny, "sal"},
    {Map::kOneByte, 0xD1, 6, Form::kAny, kAny, "sal"},
    {Map::kOneByte, 0xD2, 6, Form::kAny, kAny, "sal"},
    {Map::kOneByte, 0xD3, 6, Form::kAny, kAny, "sal"},
    // aam and aad with their default base 10 name no operand.
    {Map::kOneByte, 0xD4, kAny, Form::kAny, 0x0A, nullptr, Operands::kWithoutLast},
    {Map::kOneByte, 0xD5, kAny, Form::kAny, 0x0A, nullptr, Operands::kWithoutLast},
    // x87 register forms: fld and fxch name st(0); fucomp does not.
    X87(0xD9, 0, nullptr, Operands::kStackTopFirst),    // fld st(0), st(i)
    X87(0xD9, 1, nullptr, Operands::kStackTopFirst),    // fxch st(0), st(i)
    X87(0xDD, 5, nullptr, Operands::kWithoutStackTop),  // fucomp st(i)
    // The undocumented aliases, by their usual names.
    X87(0xD9, 3, "fstp1"),
    X87(0xDC, 2, "fcom2"),
    X87(0xDC, 3, "fcomp3"),
    X87(0xDD, 1, "fxch4", Operands::kStackTopFirst),
    X87(0xDE, 2, "fcomp5"),
    X87(0xDF, 1, "fxch7", Operands::kStackTopFirst),
    X87(0xDF, 2, "fstp8"),
    X87(0xDF, 3, "fstp9"),
    // The long nop: its memory operand only.
    {Map::k0F, 0x1F, 0, Form::kAny, kAny, nullptr, Operands::kWithoutLast},
    // Carry-less multiplication: the halves named in the mnemonic, no immediate.
    {Map::k0F3A, 0x44, kAny, Form::kAny, 0x00, "pclmullqlqdq", Operands::kWithoutLast},
    {Map::k0F3A, 0x44, kAny, Form::kAny, 0x01, "pclmulhqlqdq", Operands::kWithoutLast},
    {Map::k0F3A, 0x44, kAny, Form::kAny, 0x10, "pclmullqhqdq", Operands::kWithoutLast},
    {Map::k0F3A, 0x44, kAny, Form::kAny, 0x11, "pclmulhqhqdq", Operands::kWithoutLast},
};

// ---------------------------------------------------------------------------
// The immediate table: the digits of an immediate depend on its encoding,
// not on the operand size alone.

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

struct ImmediateRule {
  std::uint8_t opcode;  // one-byte map; every other immediate is kAsEncoded
  ImmediateWidth width;
};

constexpr ImmediateRule kImmediateRules[] = {
    // eAX short forms, imm32 or (66) imm16.
    {0x05, ImmediateWidth::kEightDigits},
    {0x0D, ImmediateWidth::kEightDigits},
    {0x15, ImmediateWidth::kEightDigits},
    {0x1D, ImmediateWidth::kEightDigits},
    {0x25, ImmediateWidth::kEightDigits},
    {0x2D, ImmediateWidth::kEightDigits},
    {0x35, ImmediateWidth::kEightDigits},
    {0x3D, ImmediateWidth::kEightDigits},
    {0xA9, ImmediateWidth::kEightDigits},
    // 8-bit r/m with imm8.
    {0x80, ImmediateWidth::kEightDigits},
    {0x82, ImmediateWidth::kEightDigits},
    {0xC0, ImmediateWidth::kEightDigits},
    {0xC6, ImmediateWidth::kEightDigits},
    {0xF6, ImmediateWidth::kEightDigits},
    // Sign-extended imm8.
    {0x83, ImmediateWidth::kSignedByte},
    {0x6B, ImmediateWidth::kFactorByte},
    {0x6A, ImmediateWidth::kPushByte},
    {0xC1, ImmediateWidth::kShiftCount},
};

struct Number {
  std::uint64_t value;
  int digits;
};

std::uint64_t Mask(unsigned bits) { return bits >= 64 ? ~0ull : (1ull << bits) - 1; }

std::uint64_t SignExtendByte(std::uint64_t byte, unsigned bits) {
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int8_t>(byte))) &
         Mask(bits);
}

// The number an immediate shows: `encoded` is its `bits` encoded bits,
// `operandBits` the instruction's operand size.
Number ImmediateNumber(ImmediateWidth width, std::uint64_t encoded, unsigned bits,
                       unsigned operandBits) {
  const bool smallPositive = encoded >= 0x01 && encoded <= 0x7F;
  const int operandDigits = static_cast<int>(operandBits / 4);
  switch (width) {
    case ImmediateWidth::kAsEncoded:
      break;
    case ImmediateWidth::kEightDigits:
      return {encoded, 8};
    case ImmediateWidth::kSignedByte:
      if (smallPositive && operandBits != 16) {
        return {encoded, 2};
      }
      return {SignExtendByte(encoded, operandBits), operandDigits};
    case ImmediateWidth::kFactorByte:
      if (encoded <= 0x7F) {
        return {encoded, 2};
      }
      return {SignExtendByte(encoded, operandBits), operandDigits};
    case ImmediateWidth::kShiftCount:
      if (operandBits == 16) {
        return {encoded, 4};
      }
      return {encoded, smallPositive ? 2 : 8};
    case ImmediateWidth::kPushByte:
      return {SignExtendByte(encoded, 32), 8};
  }
  return {encoded, static_cast<int>(bits / 4)};
}

// ---------------------------------------------------------------------------
// Lookups into the two tables.

// A legacy encoding of the one-byte opcode map: what the immediate table and
// several rules are keyed on.
bool IsOneByte(const ZydisDecodedInstruction& instruction) {
  return instruction.encoding == ZYDIS_INSTRUCTION_ENCODING_LEGACY &&
         instruction.opcode_map == ZYDIS_OPCODE_MAP_DEFAULT;
}

class Tables {
 public:
  Tables() {
    for (const MnemonicRule& rule : kMnemonicRules) {
      mnemonics_[static_cast<std::size_t>(rule.map)][rule.opcode].push_back(&rule);
    }
    for (const ImmediateRule& rule : kImmediateRules) {
      immediates_[rule.opcode] = rule.width;
    }
  }

  // The rule for `instruction`, or nullptr when Zydis's text stands.
  const MnemonicRule* Rule(const ZydisDecodedInstruction& instruction) const {
    if (instruction.encoding != ZYDIS_INSTRUCTION_ENCODING_LEGACY) {
      return nullptr;
    }
    std::size_t map = 0;
    switch (instruction.opcode_map) {
      case ZYDIS_OPCODE_MAP_DEFAULT:
        map = static_cast<std::size_t>(Map::kOneByte);
        break;
      case ZYDIS_OPCODE_MAP_0F:
        map = static_cast<std::size_t>(Map::k0F);
        break;
      case ZYDIS_OPCODE_MAP_0F3A:
        map = static_cast<std::size_t>(Map::k0F3A);
        break;
      default:
        return nullptr;
    }
    const bool hasModrm = instruction.attributes & ZYDIS_ATTRIB_HAS_MODRM;
    const auto& modrm = instruction.raw.modrm;
    for (const MnemonicRule* rule : mnemonics_[map][instruction.opcode]) {
      if (rule->reg != kAny && (!hasModrm || modrm.reg != rule->reg)) {
        continue;
      }
      if (rule->form != Form::kAny &&
          (!hasModrm || (modrm.mod == 3) != (rule->form == Form::kRegister))) {
        continue;
      }
      if (rule->immediate != kAny &&
          (instruction.raw.imm[0].size == 0 || (instruction.raw.imm[0].value.u & 0xFF) !=
                                                   static_cast<std::uint64_t>(rule->immediate))) {
        continue;
      }
      return rule;
    }
    return nullptr;
  }

  ImmediateWidth Width(const ZydisDecodedInstruction& instruction) const {
    return IsOneByte(instruction) ? immediates_[instruction.opcode] : ImmediateWidth::kAsEncoded;
  }

 private:
  std::vector<const MnemonicRule*> mnemonics_[kMapCount][256];
  std::array<ImmediateWidth, 256> immediates_{};  // kAsEncoded unless listed
};

// ---------------------------------------------------------------------------
// Encoding rules the hooks ask about.

// ins, outs, movs, cmps, stos, lods, scas: 6C-6F, A4-A7, AA-AF.
bool IsStringInstruction(const ZydisDecodedInstruction& instruction) {
  const std::uint8_t opcode = instruction.opcode;
  return IsOneByte(instruction) &&
         ((opcode >= 0x6C && opcode <= 0x6F) || (opcode >= 0xA4 && opcode <= 0xA7) ||
          (opcode >= 0xAA && opcode <= 0xAF));
}

// The x87 environment and state images and the packed BCD operands (fldenv,
// fnstenv, frstor, fnsave, fbld, fbstp: D9, DD, DF with /4 or /6 on memory)
// take no size keyword.
bool HasNoSizeKeyword(const ZydisDecodedInstruction& instruction) {
  const std::uint8_t opcode = instruction.opcode;
  const auto& modrm = instruction.raw.modrm;
  return IsOneByte(instruction) && (opcode == 0xD9 || opcode == 0xDD || opcode == 0xDF) &&
         modrm.mod != 3 && (modrm.reg == 4 || modrm.reg == 6);
}

// ---------------------------------------------------------------------------
// The hooks.

struct Formatters;

// What the hooks of one formatting call share.
struct FormatState {
  const Formatters& formatters;
  const MnemonicRule* rule;
  ZyanUPointer afterMnemonic = 0;  // buffer position right after the mnemonic
};

FormatState& StateOf(const ZydisFormatterContext* context) {
  return *static_cast<FormatState*>(context->user_data);
}

// Appends `text` as one token. Zydis offers no public call that writes
// characters into its buffer, so this writes into the buffer's ZyanString
// (the one ZydisFormatterBufferGetString hands out), within its capacity
// (the vector's size counts the terminating zero). A plain text buffer, the
// only kind this library formats into, takes no token marks.
ZyanStatus AppendText(ZydisFormatterBuffer* buffer, ZydisTokenType type, std::string_view text) {
  ZyanString* string = &buffer->string;
  if (buffer->is_token_list) {
    ZYAN_CHECK(ZydisFormatterBufferAppend(buffer, type));
    ZYAN_CHECK(ZydisFormatterBufferGetString(buffer, &string));
  }
  const ZyanUSize used = string->vector.size;
  if (used + text.size() > string->vector.capacity) {
    return ZYAN_STATUS_INSUFFICIENT_BUFFER_SIZE;
  }
  char* end = static_cast<char*>(string->vector.data) + used - 1;
  std::memcpy(end, text.data(), text.size());
  end[text.size()] = '\0';
  string->vector.size = used + text.size();
  return ZYAN_STATUS_SUCCESS;
}

// Appends "0x" and the upper-case hexadecimal digits of `value`, padded
// with zeros to `digits` (more when the value needs them).
ZyanStatus AppendHex(ZydisFormatterBuffer* buffer, ZydisTokenType type, std::uint64_t value,
                     int digits) {
  int needed = 1;
  while (needed < 16 && (value >> (4 * needed)) != 0) {
    ++needed;
  }
  digits = digits < needed ? needed : digits > 16 ? 16 : digits;
  char text[2 + 16] = {'0', 'x'};
  for (int i = digits - 1; i >= 0; --i) {
    text[2 + i] = "0123456789ABCDEF"[value & 0xF];
    value >>= 4;
  }
  return AppendText(buffer, type, std::string_view(text, 2 + digits));
}

// Size keyword of a memory operand of `bits` bits; 128 bits is "dqword".
std::string_view SizeKeyword(std::uint16_t bits) {
  switch (bits) {
    case 8:
      return "byte ptr ";
    case 16:
      return "word ptr ";
    case 32:
      return "dword ptr ";
    case 48:
      return "fword ptr ";
    case 64:
      return "qword ptr ";
    case 80:
      return "tbyte ptr ";
    case 128:
      return "dqword ptr ";
    default:
      return {};
  }
}

// The hooked formatter, Zydis's functions that the hooks delegate to, and
// the tables.
struct Formatters {
  ZydisFormatter text;
  Tables tables;
  ZydisFormatterFunc formatInstruction = nullptr;
  ZydisFormatterFunc printMnemonic = nullptr;
  ZydisFormatterRegisterFunc printRegister = nullptr;
  ZydisFormatterFunc formatOperandMem = nullptr;
  ZydisFormatterFunc printTypecast = nullptr;

  Formatters();
};

// The text always has a space after the mnemonic, also when no operand
// follows ("nop ", "rep movsd ").
ZyanStatus FormatInstruction(const ZydisFormatter* formatter, ZydisFormatterBuffer* buffer,
                             ZydisFormatterContext* context) {
  const FormatState& state = StateOf(context);
  ZYAN_CHECK(state.formatters.formatInstruction(formatter, buffer, context));
  ZyanUPointer end = 0;
  ZYAN_CHECK(ZydisFormatterBufferRemember(buffer, &end));
  if (end == state.afterMnemonic) {
    return AppendText(buffer, ZYDIS_TOKEN_WHITESPACE, " ");
  }
  return ZYAN_STATUS_SUCCESS;
}

// Prefixes: "lock", "rep" (also for F3 with cmps and scas, where Zydis
// writes "repe") and "repne". The hint prefixes of later processors (bnd,
// notrack, xacquire, xrelease) are not written. A string instruction's
// memory operands are not shown, so its fs or gs override is written here
// ("fs movsb "): it changes the source.
ZyanStatus PrintPrefixes(const ZydisFormatter*, ZydisFormatterBuffer* buffer,
                         ZydisFormatterContext* context) {
  const ZydisDecodedInstruction& instruction = *context->instruction;
  const ZydisInstructionAttributes attributes = instruction.attributes;
  if (attributes & ZYDIS_ATTRIB_HAS_LOCK) {
    ZYAN_CHECK(AppendText(buffer, ZYDIS_TOKEN_PREFIX, "lock "));
  }
  if (attributes & (ZYDIS_ATTRIB_HAS_REP | ZYDIS_ATTRIB_HAS_REPE)) {
    ZYAN_CHECK(AppendText(buffer, ZYDIS_TOKEN_PREFIX, "rep "));
  } else if (attributes & ZYDIS_ATTRIB_HAS_REPNE) {
    ZYAN_CHECK(AppendText(buffer, ZYDIS_TOKEN_PREFIX, "repne "));
  }
  if (IsStringInstruction(instruction)) {
    if (attributes & ZYDIS_ATTRIB_HAS_SEGMENT_FS) {
      ZYAN_CHECK(AppendText(buffer, ZYDIS_TOKEN_PREFIX, "fs "));
    } else if (attributes & ZYDIS_ATTRIB_HAS_SEGMENT_GS) {
      ZYAN_CHECK(AppendText(buffer, ZYDIS_TOKEN_PREFIX, "gs "));
    }
  }
  return ZYAN_STATUS_SUCCESS;
}

// The mnemonic table's name where it has one.
ZyanStatus PrintMnemonic(const ZydisFormatter* formatter, ZydisFormatterBuffer* buffer,
                         ZydisFormatterContext* context) {
  FormatState& state = StateOf(context);
  if (state.rule != nullptr && state.rule->name != nullptr) {
    ZYAN_CHECK(AppendText(buffer, ZYDIS_TOKEN_MNEMONIC, state.rule->name));
  } else {
    ZYAN_CHECK(state.formatters.printMnemonic(formatter, buffer, context));
  }
  return ZydisFormatterBufferRemember(buffer, &state.afterMnemonic);
}

// x87 stack registers are "st(0)" to "st(7)", where Zydis writes "st0".
ZyanStatus PrintRegister(const ZydisFormatter* formatter, ZydisFormatterBuffer* buffer,
                         ZydisFormatterContext* context, ZydisRegister reg) {
  if (reg >= ZYDIS_REGISTER_ST0 && reg <= ZYDIS_REGISTER_ST7) {
    const char text[] = {'s', 't', '(', static_cast<char>('0' + (reg - ZYDIS_REGISTER_ST0)), ')'};
    return AppendText(buffer, ZYDIS_TOKEN_REGISTER, std::string_view(text, sizeof text));
  }
  return StateOf(context).formatters.printRegister(formatter, buffer, context, reg);
}

// A size keyword and "ptr" before every memory operand, "dqword ptr" for
// 128 bits. An operand without a keyword (the x87 images and BCD operands,
// and the larger state images of fxsave and xsave, which no keyword names)
// gets a second space in its place: "frstor  [esi]", "fxsave  [eax]".
ZyanStatus PrintTypecast(const ZydisFormatter* formatter, ZydisFormatterBuffer* buffer,
                         ZydisFormatterContext* context) {
  const ZydisDecodedInstruction& instruction = *context->instruction;
  if (HasNoSizeKeyword(instruction)) {
    return AppendText(buffer, ZYDIS_TOKEN_WHITESPACE, " ");
  }
  switch (instruction.mnemonic) {
    case ZYDIS_MNEMONIC_CLFLUSH:
    case ZYDIS_MNEMONIC_CLFLUSHOPT:
    case ZYDIS_MNEMONIC_CLWB:
      // A byte operand (m8) that names its cache line; Zydis gives it the
      // line's 64 bytes.
      return AppendText(buffer, ZYDIS_TOKEN_TYPECAST, "byte ptr ");
    default:
      break;
  }
  if (context->operand->size == 128) {
    return AppendText(buffer, ZYDIS_TOKEN_TYPECAST, "dqword ptr ");
  }
  ZyanUPointer before = 0;
  ZyanUPointer after = 0;
  ZYAN_CHECK(ZydisFormatterBufferRemember(buffer, &before));
  ZYAN_CHECK(StateOf(context).formatters.printTypecast(formatter, buffer, context));
  ZYAN_CHECK(ZydisFormatterBufferRemember(buffer, &after));
  return after == before ? AppendText(buffer, ZYDIS_TOKEN_WHITESPACE, " ") : ZYAN_STATUS_SUCCESS;
}

// Only fs and gs are written ("dword ptr fs:[0x00000030]"): cs, ds, es and
// ss name base 0 in the flat model of 32-bit Windows. lea's operand shows
// its override too ("lea eax, dword ptr fs:[eax]"): Zydis ignores the
// prefix there, since an address computation reads no segment, so the last
// segment prefix of the encoding decides.
ZyanStatus PrintSegment(const ZydisFormatter*, ZydisFormatterBuffer* buffer,
                        ZydisFormatterContext* context) {
  const ZydisDecodedOperandMem& mem = context->operand->mem;
  ZydisRegister segment = mem.segment;
  if (mem.type == ZYDIS_MEMOP_TYPE_AGEN) {
    const ZydisDecodedInstruction& instruction = *context->instruction;
    for (std::size_t i = 0; i < instruction.raw.prefix_count; ++i) {
      switch (instruction.raw.prefixes[i].value) {
        case 0x64:
          segment = ZYDIS_REGISTER_FS;
          break;
        case 0x65:
          segment = ZYDIS_REGISTER_GS;
          break;
        case 0x26:
        case 0x2E:
        case 0x36:
        case 0x3E:
          segment = ZYDIS_REGISTER_DS;
          break;
        default:
          break;
      }
    }
  }
  switch (segment) {
    case ZYDIS_REGISTER_FS:
      return AppendText(buffer, ZYDIS_TOKEN_REGISTER, "fs:");
    case ZYDIS_REGISTER_GS:
      return AppendText(buffer, ZYDIS_TOKEN_REGISTER, "gs:");
    default:
      return ZYAN_STATUS_SUCCESS;
  }
}

// A memory operand: "[base+index*scale+disp]". Scale 1 is not written. The
// displacement is written whenever the encoding has one, zero included, in
// the digits of its encoding with its sign ("[ebp-0x04]", "[esi+0x00000000]").
// Without a base register the displacement is an address: it comes first,
// unsigned, in the digits of the address size ("[0x00402010+edi*4]",
// "[0x00402000]"). lea's operand takes the keyword of the operand size. The
// index of a bound table operand (bndldx, bndstx) is not scaled, and its
// scale is not written.
ZyanStatus FormatOperandMem(const ZydisFormatter* formatter, ZydisFormatterBuffer* buffer,
                            ZydisFormatterContext* context) {
  const ZydisDecodedInstruction& instruction = *context->instruction;
  const ZydisDecodedOperandMem& mem = context->operand->mem;
  if (mem.base == ZYDIS_REGISTER_EIP || mem.base == ZYDIS_REGISTER_RIP) {
    return StateOf(context).formatters.formatOperandMem(formatter, buffer, context);
  }
  if (mem.type == ZYDIS_MEMOP_TYPE_AGEN) {
    ZYAN_CHECK(AppendText(buffer, ZYDIS_TOKEN_TYPECAST, SizeKeyword(instruction.operand_width)));
  } else if (mem.type == ZYDIS_MEMOP_TYPE_MIB) {
    ZYAN_CHECK(AppendText(buffer, ZYDIS_TOKEN_WHITESPACE, " "));  // a bound table: no keyword
  } else {
    ZYAN_CHECK(formatter->func_print_typecast(formatter, buffer, context));
  }
  ZYAN_CHECK(formatter->func_print_segment(formatter, buffer, context));
  ZYAN_CHECK(AppendText(buffer, ZYDIS_TOKEN_PARENTHESIS_OPEN, "["));

  const auto displacement = static_cast<std::uint64_t>(mem.disp.value);
  bool first = true;
  if (mem.base == ZYDIS_REGISTER_NONE) {
    if (mem.disp.has_displacement || mem.index == ZYDIS_REGISTER_NONE) {
      ZYAN_CHECK(AppendHex(buffer, ZYDIS_TOKEN_ADDRESS_ABS,
                           displacement & Mask(instruction.address_width),
                           instruction.address_width / 4));
      first = false;
    }
  } else {
    ZYAN_CHECK(formatter->func_print_register(formatter, buffer, context, mem.base));
    first = false;
  }
  if (mem.index != ZYDIS_REGISTER_NONE) {
    if (!first) {
      ZYAN_CHECK(AppendText(buffer, ZYDIS_TOKEN_DELIMITER, "+"));
    }
    ZYAN_CHECK(formatter->func_print_register(formatter, buffer, context, mem.index));
    if (mem.scale > 1 && mem.type != ZYDIS_MEMOP_TYPE_MIB) {
      const char scale[] = {'*', static_cast<char>('0' + mem.scale)};
      ZYAN_CHECK(AppendText(buffer, ZYDIS_TOKEN_DELIMITER, std::string_view(scale, 2)));
    }
  }
  if (mem.base != ZYDIS_REGISTER_NONE && mem.disp.has_displacement) {
    const bool negative = mem.disp.value < 0;
    ZYAN_CHECK(AppendText(buffer, ZYDIS_TOKEN_DELIMITER, negative ? "-" : "+"));
    const std::uint64_t magnitude = negative ? 0 - displacement : displacement;
    ZYAN_CHECK(
        AppendHex(buffer, ZYDIS_TOKEN_DISPLACEMENT, magnitude, instruction.raw.disp.size / 4));
  }
  return AppendText(buffer, ZYDIS_TOKEN_PARENTHESIS_CLOSE, "]");
}

// Far pointers are "0x0010 : 0x00401000", with spaces around the colon.
ZyanStatus FormatOperandPtr(const ZydisFormatter*, ZydisFormatterBuffer* buffer,
                            ZydisFormatterContext* context) {
  const ZydisDecodedOperand& operand = *context->operand;
  ZYAN_CHECK(AppendHex(buffer, ZYDIS_TOKEN_IMMEDIATE, operand.ptr.segment, 4));
  ZYAN_CHECK(AppendText(buffer, ZYDIS_TOKEN_DELIMITER, " : "));
  return AppendHex(buffer, ZYDIS_TOKEN_IMMEDIATE, operand.ptr.offset,
                   context->instruction->operand_width == 16 ? 4 : 8);
}

// An immediate in the digits the immediate table gives its encoding. The
// shift count 1 that D0-D3 imply is a bare "1 " (D1 E0: "shl eax, 1 ").
ZyanStatus PrintImm(const ZydisFormatter*, ZydisFormatterBuffer* buffer,
                    ZydisFormatterContext* context) {
  const ZydisDecodedInstruction& instruction = *context->instruction;
  const ZydisDecodedOperand& operand = *context->operand;
  if (operand.visibility == ZYDIS_OPERAND_VISIBILITY_IMPLICIT) {
    return AppendText(buffer, ZYDIS_TOKEN_IMMEDIATE, "1 ");
  }
  // The encoded immediate behind this operand: enter's second is imm[1].
  std::size_t index = 0;
  for (const ZydisDecodedOperand* before = context->operands; before != context->operand;
       ++before) {
    index += before->type == ZYDIS_OPERAND_TYPE_IMMEDIATE;
  }
  Number number{operand.imm.value.u & Mask(operand.size), static_cast<int>(operand.size / 4)};
  if (index < std::size(instruction.raw.imm) && instruction.raw.imm[index].size != 0) {
    const unsigned bits = instruction.raw.imm[index].size;
    number = ImmediateNumber(StateOf(context).formatters.tables.Width(instruction),
                             instruction.raw.imm[index].value.u & Mask(bits), bits,
                             instruction.operand_width);
  }
  return AppendHex(buffer, ZYDIS_TOKEN_IMMEDIATE, number.value, number.digits);
}

// Branch and call targets are absolute: eight digits, wrapped to 32 bits;
// four with a 16-bit operand size ("loop 0x1001"); sixteen in 64-bit code.
ZyanStatus PrintAddressAbs(const ZydisFormatter*, ZydisFormatterBuffer* buffer,
                           ZydisFormatterContext* context) {
  const ZydisDecodedInstruction& instruction = *context->instruction;
  ZyanU64 address = 0;
  ZYAN_CHECK(
      ZydisCalcAbsoluteAddress(&instruction, context->operand, context->runtime_address, &address));
  unsigned bits = 32;
  if (instruction.machine_mode == ZYDIS_MACHINE_MODE_LONG_64) {
    bits = 64;
  } else if (instruction.operand_width == 16) {
    bits = 16;
  }
  return AppendHex(buffer, ZYDIS_TOKEN_ADDRESS_ABS, address & Mask(bits),
                   static_cast<int>(bits / 4));
}

template <typename Function>
void Hook(ZydisFormatter& formatter, ZydisFormatterFunction type, Function hook,
          Function* original = nullptr) {
  const void* callback = reinterpret_cast<const void*>(hook);
  ZydisFormatterSetHook(&formatter, type, &callback);
  if (original != nullptr) {
    *original = reinterpret_cast<Function>(const_cast<void*>(callback));
  }
}

Formatters::Formatters() {
  ZydisFormatterInit(&text, ZYDIS_FORMATTER_STYLE_INTEL);
  // A size keyword on every memory operand; no "*1".
  ZydisFormatterSetProperty(&text, ZYDIS_FORMATTER_PROP_FORCE_SIZE, ZYAN_TRUE);
  ZydisFormatterSetProperty(&text, ZYDIS_FORMATTER_PROP_FORCE_SCALE_ONE, ZYAN_FALSE);
  Hook<ZydisFormatterFunc>(text, ZYDIS_FORMATTER_FUNC_FORMAT_INSTRUCTION, FormatInstruction,
                           &formatInstruction);
  Hook<ZydisFormatterFunc>(text, ZYDIS_FORMATTER_FUNC_PRINT_PREFIXES, PrintPrefixes);
  Hook<ZydisFormatterFunc>(text, ZYDIS_FORMATTER_FUNC_PRINT_MNEMONIC, PrintMnemonic,
                           &printMnemonic);
  Hook<ZydisFormatterRegisterFunc>(text, ZYDIS_FORMATTER_FUNC_PRINT_REGISTER, PrintRegister,
                                   &printRegister);
  Hook<ZydisFormatterFunc>(text, ZYDIS_FORMATTER_FUNC_PRINT_TYPECAST, PrintTypecast,
                           &printTypecast);
  Hook<ZydisFormatterFunc>(text, ZYDIS_FORMATTER_FUNC_PRINT_SEGMENT, PrintSegment);
  Hook<ZydisFormatterFunc>(text, ZYDIS_FORMATTER_FUNC_FORMAT_OPERAND_MEM, FormatOperandMem,
                           &formatOperandMem);
  Hook<ZydisFormatterFunc>(text, ZYDIS_FORMATTER_FUNC_FORMAT_OPERAND_PTR, FormatOperandPtr);
  Hook<ZydisFormatterFunc>(text, ZYDIS_FORMATTER_FUNC_PRINT_IMM, PrintImm);
  Hook<ZydisFormatterFunc>(text, ZYDIS_FORMATTER_FUNC_PRINT_ADDRESS_ABS, PrintAddressAbs);
}

}  // namespace

bool FormatInstructionText(const ZydisDecodedInstruction& instruction,
                           const ZydisDecodedOperand* operands, std::uint64_t runtimeAddress,
                           char* buffer, std::size_t size) {
  static const Formatters formatters;
  const MnemonicRule* rule = formatters.tables.Rule(instruction);
  FormatState state{formatters, rule};
  const ZydisDecodedInstruction* shown = &instruction;
  const ZydisDecodedOperand* list = operands;

  // The operand list of the rule: a copy of the instruction says how many
  // operands the formatter writes.
  ZydisDecodedInstruction reshaped;
  ZydisDecodedOperand reordered[2];
  const std::uint8_t count = instruction.operand_count_visible;
  if (rule != nullptr && rule->operands != Operands::kAsDecoded) {
    reshaped = instruction;
    shown = &reshaped;
    switch (rule->operands) {
      case Operands::kAsDecoded:
        break;
      case Operands::kWithoutLast:
        reshaped.operand_count_visible = count > 0 ? count - 1 : 0;
        break;
      case Operands::kSwapped:
        if (count == 2) {
          reordered[0] = operands[1];
          reordered[1] = operands[0];
          list = reordered;
        }
        break;
      case Operands::kStackTopFirst:
        if (count == 1) {
          reordered[0] = operands[0];
          reordered[0].reg.value = ZYDIS_REGISTER_ST0;
          reordered[1] = operands[0];
          reshaped.operand_count_visible = 2;
          list = reordered;
        }
        break;
      case Operands::kWithoutStackTop:
        if (count == 2) {
          list = operands + 1;
          reshaped.operand_count_visible = 1;
        }
        break;
    }
  }
  return ZYAN_SUCCESS(ZydisFormatterFormatInstruction(&formatters.text, shown, list,
                                                      shown->operand_count_visible, buffer, size,
                                                      runtimeAddress, &state));
}

}  // namespace varnock
