// The text of one decoded instruction, written from Zydis's decoded
// instruction and operands by the text tables (text_tables.cpp): prefixes,
// the mnemonic, then each operand by its kind (register, memory, immediate,
// branch target, far pointer).
#include "decoder/instruction_text.h"

#include <array>
#include <cstring>
#include <vector>

#include "decoder/text_tables.h"
#include "decoder/text_writer.h"

namespace varnock {
namespace {

using text::Form;
using text::ImmediateWidth;
using text::kAny;
using text::Map;
using text::MnemonicRule;
using text::Operands;

// ---------------------------------------------------------------------------
// The tables, indexed by opcode map and opcode.

// A row of the mnemonic table, with its name as a piece.
struct Row {
  const MnemonicRule* rule = nullptr;
  Piece name;
};

struct RuleRange {
  std::uint16_t begin = 0;
  std::uint16_t end = 0;
};

class Tables {
 public:
  Tables() {
    const auto rules = text::MnemonicRules();
    // Rows grouped by map and opcode, each group in the table's order.
    for (std::size_t map = 0; map < text::kMapCount; ++map) {
      for (std::size_t opcode = 0; opcode < 256; ++opcode) {
        RuleRange& range = ranges_[map][opcode];
        range.begin = static_cast<std::uint16_t>(rows_.size());
        for (const MnemonicRule& rule : rules) {
          if (static_cast<std::size_t>(rule.map) == map && rule.opcode == opcode) {
            rows_.push_back({&rule, rule.name != nullptr ? MakePiece(rule.name) : Piece()});
          }
        }
        range.end = static_cast<std::uint16_t>(rows_.size());
      }
    }
    for (const text::ImmediateRule& rule : text::ImmediateRules()) {
      immediates_[static_cast<std::size_t>(rule.map)][rule.opcode] = rule.width;
    }
    for (auto& map : targetDigits_) {
      map.fill(4);
    }
    for (const text::TargetRule& rule : text::TargetRules()) {
      for (unsigned opcode = rule.first; opcode <= rule.last; ++opcode) {
        targetDigits_[static_cast<std::size_t>(rule.map)][opcode] = rule.digits;
      }
    }
    // The names of Zydis's registers and mnemonics as pieces; x87 stack
    // registers are "st(0)" to "st(7)", where Zydis writes "st0".
    for (std::size_t reg = 0; reg < registers_.size(); ++reg) {
      const char* name = ZydisRegisterGetString(static_cast<ZydisRegister>(reg));
      registers_[reg] = MakePiece(name != nullptr ? name : "invalid");
    }
    for (int i = 0; i < 8; ++i) {
      const char name[] = {'s', 't', '(', static_cast<char>('0' + i), ')', '\0'};
      registers_[ZYDIS_REGISTER_ST0 + i] = MakePiece(name);
    }
    for (std::size_t mnemonic = 0; mnemonic < mnemonics_.size(); ++mnemonic) {
      const char* name = ZydisMnemonicGetString(static_cast<ZydisMnemonic>(mnemonic));
      mnemonics_[mnemonic] = MakePiece(name != nullptr ? name : "invalid");
    }
  }

  // The first row of the mnemonic table that matches, or nullptr.
  const Row* Match(const ZydisDecodedInstruction& instruction, std::size_t map) const {
    const RuleRange range = ranges_[map][instruction.opcode];
    const bool hasModrm = instruction.attributes & ZYDIS_ATTRIB_HAS_MODRM;
    const auto& modrm = instruction.raw.modrm;
    for (std::size_t i = range.begin; i < range.end; ++i) {
      const MnemonicRule& rule = *rows_[i].rule;
      if (rule.reg != kAny && (!hasModrm || modrm.reg != rule.reg)) {
        continue;
      }
      if (rule.rm != kAny && (!hasModrm || modrm.rm != rule.rm)) {
        continue;
      }
      if (rule.form != Form::kAny &&
          (!hasModrm || (modrm.mod == 3) != (rule.form == Form::kRegister))) {
        continue;
      }
      if (rule.immediate != kAny &&
          (instruction.raw.imm[0].size == 0 ||
           (instruction.raw.imm[0].value.u & 0xFF) != static_cast<std::uint64_t>(rule.immediate))) {
        continue;
      }
      if (rule.decoded != ZYDIS_MNEMONIC_INVALID && rule.decoded != instruction.mnemonic) {
        continue;
      }
      return &rows_[i];
    }
    return nullptr;
  }

  const Piece& Register(ZydisRegister reg) const {
    return static_cast<std::size_t>(reg) < registers_.size() ? registers_[reg] : registers_[0];
  }
  const Piece& Mnemonic(ZydisMnemonic mnemonic) const {
    return static_cast<std::size_t>(mnemonic) < mnemonics_.size() ? mnemonics_[mnemonic]
                                                                  : mnemonics_[0];
  }

  ImmediateWidth Width(std::size_t map, std::uint8_t opcode) const {
    return immediates_[map][opcode];
  }
  int TargetDigits(std::size_t map, std::uint8_t opcode) const {
    return targetDigits_[map][opcode];
  }

 private:
  std::array<std::array<RuleRange, 256>, text::kMapCount> ranges_{};
  std::vector<Row> rows_;
  // kAsEncoded unless listed
  std::array<std::array<ImmediateWidth, 256>, text::kMapCount> immediates_{};
  std::array<std::array<int, 256>, text::kMapCount> targetDigits_{};
  std::array<Piece, ZYDIS_REGISTER_MAX_VALUE + 1> registers_{};
  std::array<Piece, ZYDIS_MNEMONIC_MAX_VALUE + 1> mnemonics_{};
};

const Tables& TheTables() {
  static const Tables tables;
  return tables;
}

// The table map of a legacy encoding, or kMapCount for every other one
// (VEX, EVEX, ..., and the legacy maps no table lists).
std::size_t MapOf(const ZydisDecodedInstruction& instruction) {
  if (instruction.encoding != ZYDIS_INSTRUCTION_ENCODING_LEGACY) {
    return text::kMapCount;
  }
  switch (instruction.opcode_map) {
    case ZYDIS_OPCODE_MAP_DEFAULT:
      return static_cast<std::size_t>(Map::kOneByte);
    case ZYDIS_OPCODE_MAP_0F:
      return static_cast<std::size_t>(Map::k0F);
    case ZYDIS_OPCODE_MAP_0F3A:
      return static_cast<std::size_t>(Map::k0F3A);
    default:
      return text::kMapCount;
  }
}

std::uint64_t Mask(unsigned bits) { return bits >= 64 ? ~0ull : (1ull << bits) - 1; }

std::uint64_t SignExtendByte(std::uint64_t byte, unsigned bits) {
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int8_t>(byte))) &
         Mask(bits);
}

// ---------------------------------------------------------------------------
// What the text needs to know of the instruction as a whole.

struct Context {
  const Tables& tables;
  const ZydisDecodedInstruction& instruction;
  std::size_t map;  // the table map, or kMapCount
  const Row* row;   // the mnemonic table's row, or nullptr
  std::uint64_t runtimeAddress;
};

// ins, outs, movs, cmps, stos, lods, scas: 6C-6F, A4-A7, AA-AF.
bool IsStringInstruction(const Context& context) {
  const std::uint8_t opcode = context.instruction.opcode;
  return context.map == static_cast<std::size_t>(Map::kOneByte) &&
         ((opcode >= 0x6C && opcode <= 0x6F) || (opcode >= 0xA4 && opcode <= 0xA7) ||
          (opcode >= 0xAA && opcode <= 0xAF));
}

// The x87 environment and state images and the packed BCD operands (fldenv,
// fnstenv, frstor, fnsave, fbld, fbstp: D9, DD, DF with /4 or /6 on memory)
// take no size keyword.
bool HasNoSizeKeyword(const Context& context) {
  const std::uint8_t opcode = context.instruction.opcode;
  const auto& modrm = context.instruction.raw.modrm;
  return context.map == static_cast<std::size_t>(Map::kOneByte) &&
         (opcode == 0xD9 || opcode == 0xDD || opcode == 0xDF) && modrm.mod != 3 &&
         (modrm.reg == 4 || modrm.reg == 6);
}

// The operand size of an instruction that the text gives its own r/m
// operand (kRmOnly): 16 or 32 bits as the 66 prefix chooses, 64 with REX.W.
unsigned RmOnlyBits(const ZydisDecodedInstruction& instruction) {
  if (instruction.machine_mode == ZYDIS_MACHINE_MODE_LONG_64 && instruction.raw.rex.W) {
    return 64;
  }
  // The prefix byte itself: Zydis reads 66 as part of the opcode in some of
  // these encodings (bndmov).
  bool operandSize = false;
  for (std::size_t i = 0; i < instruction.raw.prefix_count; ++i) {
    operandSize = operandSize || instruction.raw.prefixes[i].value == 0x66;
  }
  const bool bits16 = instruction.machine_mode == ZYDIS_MACHINE_MODE_LEGACY_16 ||
                      instruction.machine_mode == ZYDIS_MACHINE_MODE_REAL_16;
  return operandSize != bits16 ? 16 : 32;
}

// ---------------------------------------------------------------------------
// Operands, one function per kind.

void WriteRegister(RecordText& text, const Context& context, ZydisRegister reg) {
  text.Append(context.tables.Register(reg));
}

// Size keyword of a memory operand of `bits` bits; 128 bits is "dqword". An
// operand of another size gets a second space in the keyword's place
// ("fxsave  [eax]").
const Piece& SizeKeyword(std::uint16_t bits) {
  static constexpr Piece kKeywords[] = {
      MakePiece("byte ptr "),   MakePiece("word ptr "),    MakePiece("dword ptr "),
      MakePiece("fword ptr "),  MakePiece("qword ptr "),   MakePiece("tbyte ptr "),
      MakePiece("dqword ptr "), MakePiece("ymmword ptr "), MakePiece("zmmword ptr "),
      MakePiece(" "),
  };
  switch (bits) {
    case 8:
      return kKeywords[0];
    case 16:
      return kKeywords[1];
    case 32:
      return kKeywords[2];
    case 48:
      return kKeywords[3];
    case 64:
      return kKeywords[4];
    case 80:
      return kKeywords[5];
    case 128:
      return kKeywords[6];
    case 256:
      return kKeywords[7];
    case 512:
      return kKeywords[8];
    default:
      return kKeywords[9];
  }
}

// The keyword before a memory operand. lea's operand (an address) and an
// r/m operand the text sizes itself take the operand size's; the x87 images
// and BCD operands none, and a second space in its place ("frstor  [esi]");
// clflush and its kin "byte", for the byte that names their cache line.
const Piece& MemoryKeyword(const Context& context, const ZydisDecodedOperand& operand,
                           bool rmOnly) {
  if (rmOnly) {
    return SizeKeyword(static_cast<std::uint16_t>(RmOnlyBits(context.instruction)));
  }
  if (operand.mem.type == ZYDIS_MEMOP_TYPE_AGEN) {
    return SizeKeyword(context.instruction.operand_width);
  }
  if (HasNoSizeKeyword(context)) {
    return SizeKeyword(0);
  }
  switch (context.instruction.mnemonic) {
    case ZYDIS_MNEMONIC_CLFLUSH:
    case ZYDIS_MNEMONIC_CLFLUSHOPT:
    case ZYDIS_MNEMONIC_CLWB:
      return SizeKeyword(8);
    default:
      return SizeKeyword(operand.size);
  }
}

// Only fs and gs are written ("dword ptr fs:[0x00000030]"): cs, ds, es and
// ss name base 0 in the flat model of 32-bit Windows. lea's operand shows
// its override too ("lea eax, dword ptr fs:[eax]"): Zydis ignores the
// prefix there, since an address computation reads no segment, so the last
// segment prefix of the encoding decides.
ZydisRegister SegmentOf(const ZydisDecodedInstruction& instruction,
                        const ZydisDecodedOperandMem& mem) {
  if (mem.type != ZYDIS_MEMOP_TYPE_AGEN) {
    return mem.segment;
  }
  ZydisRegister segment = mem.segment;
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
  return segment;
}

// The width in bits of an absolute address: 16 with a 16-bit operand size,
// else 32 (64 in 64-bit code).
unsigned AddressBits(const ZydisDecodedInstruction& instruction) {
  if (instruction.machine_mode == ZYDIS_MACHINE_MODE_LONG_64) {
    return 64;
  }
  return instruction.operand_width == 16 ? 16 : 32;
}

// A memory operand: keyword, segment, "[base+index*scale+disp]". Scale 1 is
// not written. The displacement is written whenever the encoding has one,
// zero included, with its sign, in the digits the displacement rule gives
// its encoded size ("[ebp-0x04]", "[esi+0x00000000]", "[bp-0x000000F0]").
// Without a base register the displacement is an address: it comes first,
// unsigned, in the digits of the address size ("[0x00402010+edi*4]",
// "[0x1234]"). An operand relative to the instruction pointer (64-bit code)
// is written as its absolute address.
void WriteMemory(RecordText& text, const Context& context, const ZydisDecodedOperand& operand,
                 bool rmOnly) {
  const ZydisDecodedInstruction& instruction = context.instruction;
  const ZydisDecodedOperandMem& mem = operand.mem;
  text.Append(MemoryKeyword(context, operand, rmOnly));
  const ZydisRegister segment = SegmentOf(instruction, mem);
  if (segment == ZYDIS_REGISTER_FS) {
    text.Append("fs:");
  } else if (segment == ZYDIS_REGISTER_GS) {
    text.Append("gs:");
  }
  text.Append('[');
  const auto displacement = static_cast<std::uint64_t>(mem.disp.value);
  if (mem.base == ZYDIS_REGISTER_EIP || mem.base == ZYDIS_REGISTER_RIP) {
    const unsigned bits = AddressBits(instruction);
    text.AppendHex((context.runtimeAddress + instruction.length + displacement) & Mask(bits),
                   static_cast<int>(bits / 4));
    text.Append(']');
    return;
  }
  bool first = true;
  if (mem.base == ZYDIS_REGISTER_NONE) {
    if (mem.disp.has_displacement || mem.index == ZYDIS_REGISTER_NONE) {
      text.AppendHex(displacement & Mask(instruction.address_width), instruction.address_width / 4);
      first = false;
    }
  } else {
    WriteRegister(text, context, mem.base);
    first = false;
  }
  if (mem.index != ZYDIS_REGISTER_NONE) {
    if (!first) {
      text.Append('+');
    }
    WriteRegister(text, context, mem.index);
    if (mem.scale > 1) {
      text.Append('*');
      text.Append(static_cast<char>('0' + mem.scale));
    }
  }
  if (mem.base != ZYDIS_REGISTER_NONE && mem.disp.has_displacement) {
    const bool negative = mem.disp.value < 0;
    text.Append(negative ? '-' : '+');
    text.AppendHex(negative ? 0 - displacement : displacement,
                   text::DisplacementDigits(instruction.raw.disp.size));
  }
  text.Append(']');
}

// The number an immediate shows: `encoded` is its `bits` encoded bits,
// `operandBits` the instruction's operand size.
void WriteImmediateNumber(RecordText& text, ImmediateWidth width, std::uint64_t encoded,
                          unsigned bits, unsigned operandBits) {
  const bool smallPositive = encoded >= 0x01 && encoded <= 0x7F;
  const int operandDigits = static_cast<int>(operandBits / 4);
  switch (width) {
    case ImmediateWidth::kAsEncoded:
      break;
    case ImmediateWidth::kEightDigits:
      return text.AppendHex(encoded, 8);
    case ImmediateWidth::kSignedByte:
      if (smallPositive && operandBits != 16) {
        return text.AppendHex(encoded, 2);
      }
      return text.AppendHex(SignExtendByte(encoded, operandBits), operandDigits);
    case ImmediateWidth::kFactorByte:
      if (encoded <= 0x7F) {
        return text.AppendHex(encoded, 2);
      }
      return text.AppendHex(SignExtendByte(encoded, operandBits), operandDigits);
    case ImmediateWidth::kShiftCount:
      if (operandBits == 16) {
        return text.AppendHex(encoded, 4);
      }
      return text.AppendHex(encoded, smallPositive ? 2 : 8);
    case ImmediateWidth::kPushByte:
      return text.AppendHex(SignExtendByte(encoded, 32), 8);
  }
  text.AppendHex(encoded, static_cast<int>(bits / 4));
}

// An immediate, the `index`th encoded one, in the digits the immediate
// table gives its encoding. The shift count 1 that D0-D3 imply is a bare
// "1 " (D1 E0: "shl eax, 1 ").
void WriteImmediate(RecordText& text, const Context& context, const ZydisDecodedOperand& operand,
                    std::size_t index) {
  const ZydisDecodedInstruction& instruction = context.instruction;
  if (operand.visibility == ZYDIS_OPERAND_VISIBILITY_IMPLICIT) {
    text.Append("1 ");
    return;
  }
  if (index < std::size(instruction.raw.imm) && instruction.raw.imm[index].size != 0) {
    const unsigned bits = instruction.raw.imm[index].size;
    const ImmediateWidth width = context.map < text::kMapCount
                                     ? context.tables.Width(context.map, instruction.opcode)
                                     : ImmediateWidth::kAsEncoded;
    WriteImmediateNumber(text, width, instruction.raw.imm[index].value.u & Mask(bits), bits,
                         instruction.operand_width);
    return;
  }
  text.AppendHex(operand.imm.value.u & Mask(operand.size), operand.size / 4);
}

// Branch and call targets are absolute, eight digits, wrapped to 32 bits;
// with a 16-bit operand size wrapped to 16 bits, in the digits the target
// table gives the encoding ("jmp 0x00001013", "jmp 0x9004"); sixteen in
// 64-bit code.
void WriteTarget(RecordText& text, const Context& context, const ZydisDecodedOperand& operand) {
  const ZydisDecodedInstruction& instruction = context.instruction;
  const unsigned bits = AddressBits(instruction);
  const std::uint64_t target = (context.runtimeAddress + instruction.length +
                                static_cast<std::uint64_t>(operand.imm.value.s)) &
                               Mask(bits);
  int digits = static_cast<int>(bits / 4);
  if (bits == 16 && context.map < text::kMapCount) {
    digits = context.tables.TargetDigits(context.map, instruction.opcode);
  }
  text.AppendHex(target, digits);
}

// Far pointers: the selector in four digits, the offset in eight, with
// spaces around the colon ("0x0010 : 0x00401000").
void WritePointer(RecordText& text, const ZydisDecodedOperand& operand) {
  text.AppendHex(operand.ptr.segment, 4);
  text.Append(" : ");
  text.AppendHex(operand.ptr.offset, 8);
}

// The r/m operand of an instruction the text gives it alone (kRmOnly): a
// general register of the operand size, whatever register class Zydis
// reads there, or the memory operand.
void WriteRmOnly(RecordText& text, const Context& context, const ZydisDecodedOperand* operands,
                 std::size_t count) {
  const ZydisDecodedInstruction& instruction = context.instruction;
  if (instruction.raw.modrm.mod == 3) {
    const unsigned bits = RmOnlyBits(instruction);
    const ZydisRegisterClass registers = bits == 16   ? ZYDIS_REGCLASS_GPR16
                                         : bits == 32 ? ZYDIS_REGCLASS_GPR32
                                                      : ZYDIS_REGCLASS_GPR64;
    const std::uint8_t id =
        static_cast<std::uint8_t>(instruction.raw.modrm.rm | (instruction.raw.rex.B << 3));
    WriteRegister(text, context, ZydisRegisterEncode(registers, id));
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (operands[i].type == ZYDIS_OPERAND_TYPE_MEMORY) {
      WriteMemory(text, context, operands[i], true);
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// Decorators of EVEX operands: "{k1} {z}" after the first operand, a
// broadcast after a memory operand, rounding or "{sae}" after the last
// register operand.

void WriteMaskDecorator(RecordText& text, const Context& context) {
  const ZydisDecodedInstruction& instruction = context.instruction;
  if (instruction.avx.mask.reg == ZYDIS_REGISTER_K0) {
    return;
  }
  text.Append(" {");
  WriteRegister(text, context, instruction.avx.mask.reg);
  text.Append('}');
  // A "zeroing masking only" instruction (vcmpsd) does not show the zeroing.
  if ((instruction.avx.mask.mode == ZYDIS_MASK_MODE_ZEROING ||
       instruction.avx.mask.mode == ZYDIS_MASK_MODE_CONTROL_ZEROING) &&
      instruction.raw.evex.z) {
    text.Append(" {z}");
  }
}

void WriteBroadcastDecorator(RecordText& text, const ZydisDecodedInstruction& instruction) {
  if (instruction.avx.broadcast.is_static) {
    return;
  }
  switch (instruction.avx.broadcast.mode) {
    case ZYDIS_BROADCAST_MODE_1_TO_2:
      return text.Append(" {1to2}");
    case ZYDIS_BROADCAST_MODE_1_TO_4:
      return text.Append(" {1to4}");
    case ZYDIS_BROADCAST_MODE_1_TO_8:
      return text.Append(" {1to8}");
    case ZYDIS_BROADCAST_MODE_1_TO_16:
      return text.Append(" {1to16}");
    case ZYDIS_BROADCAST_MODE_1_TO_32:
      return text.Append(" {1to32}");
    case ZYDIS_BROADCAST_MODE_1_TO_64:
      return text.Append(" {1to64}");
    case ZYDIS_BROADCAST_MODE_4_TO_8:
      return text.Append(" {4to8}");
    case ZYDIS_BROADCAST_MODE_4_TO_16:
      return text.Append(" {4to16}");
    case ZYDIS_BROADCAST_MODE_8_TO_16:
      return text.Append(" {8to16}");
    default:
      return;
  }
}

void WriteRoundingDecorator(RecordText& text, const ZydisDecodedInstruction& instruction) {
  static constexpr Piece kRounding[] = {MakePiece(""), MakePiece(" {rn}"), MakePiece(" {rd}"),
                                        MakePiece(" {ru}"), MakePiece(" {rz}")};
  static constexpr Piece kRoundingSae[] = {MakePiece(""), MakePiece(" {rn-sae}"),
                                           MakePiece(" {rd-sae}"), MakePiece(" {ru-sae}"),
                                           MakePiece(" {rz-sae}")};
  const auto mode = static_cast<std::size_t>(instruction.avx.rounding.mode);
  if (mode < std::size(kRounding)) {
    text.Append(instruction.avx.has_sae ? kRoundingSae[mode] : kRounding[mode]);
  }
  if (instruction.avx.has_sae && mode == ZYDIS_ROUNDING_MODE_INVALID) {
    text.Append(" {sae}");
  }
}

// ---------------------------------------------------------------------------
// The instruction.

// Prefixes: "lock", "rep" (also for F3 with cmps and scas, where Zydis
// reads "repe") and "repne". The hint prefixes of later processors (bnd,
// notrack, xacquire, xrelease) are not written. A string instruction's
// memory operands are not shown, so its fs or gs override is written here
// ("fs movsb "): it changes the source.
void WritePrefixes(RecordText& text, const Context& context) {
  const ZydisInstructionAttributes attributes = context.instruction.attributes;
  if (!(attributes &
        (ZYDIS_ATTRIB_HAS_LOCK | ZYDIS_ATTRIB_HAS_REP | ZYDIS_ATTRIB_HAS_REPE |
         ZYDIS_ATTRIB_HAS_REPNE | ZYDIS_ATTRIB_HAS_SEGMENT_FS | ZYDIS_ATTRIB_HAS_SEGMENT_GS))) {
    return;
  }
  if (attributes & ZYDIS_ATTRIB_HAS_LOCK) {
    text.Append("lock ");
  }
  if (attributes & (ZYDIS_ATTRIB_HAS_REP | ZYDIS_ATTRIB_HAS_REPE)) {
    text.Append("rep ");
  } else if (attributes & ZYDIS_ATTRIB_HAS_REPNE) {
    text.Append("repne ");
  }
  if (IsStringInstruction(context)) {
    if (attributes & ZYDIS_ATTRIB_HAS_SEGMENT_FS) {
      text.Append("fs ");
    } else if (attributes & ZYDIS_ATTRIB_HAS_SEGMENT_GS) {
      text.Append("gs ");
    }
  }
}

// The mnemonic table's name where it has one, else Zydis's ("jmp far" for a
// far branch).
void WriteMnemonic(RecordText& text, const Context& context) {
  if (context.row != nullptr && context.row->rule->name != nullptr) {
    text.Append(context.row->name);
    return;
  }
  text.Append(context.tables.Mnemonic(context.instruction.mnemonic));
  if (context.instruction.meta.branch_type == ZYDIS_BRANCH_TYPE_FAR) {
    text.Append(" far");
  }
}

void WriteOperand(RecordText& text, const Context& context, const ZydisDecodedOperand& operand,
                  std::size_t immediateIndex) {
  switch (operand.type) {
    case ZYDIS_OPERAND_TYPE_REGISTER:
      return WriteRegister(text, context, operand.reg.value);
    case ZYDIS_OPERAND_TYPE_MEMORY:
      return WriteMemory(text, context, operand, false);
    case ZYDIS_OPERAND_TYPE_POINTER:
      return WritePointer(text, operand);
    case ZYDIS_OPERAND_TYPE_IMMEDIATE:
      if (operand.imm.is_relative) {
        return WriteTarget(text, context, operand);
      }
      return WriteImmediate(text, context, operand, immediateIndex);
    default:
      return;
  }
}

// The operands `list[0..count)`, separated by ", ", with the decorators of
// EVEX; the mask register of EVEX is a decorator, not an operand.
void WriteOperands(RecordText& text, const Context& context, const ZydisDecodedOperand* list,
                   std::size_t count) {
  const ZydisDecodedInstruction& instruction = context.instruction;
  const bool evex = instruction.encoding == ZYDIS_INSTRUCTION_ENCODING_EVEX ||
                    instruction.encoding == ZYDIS_INSTRUCTION_ENCODING_MVEX;
  std::size_t immediates = 0;
  bool first = true;
  for (std::size_t i = 0; i < count && !text.Full(); ++i) {
    const ZydisDecodedOperand& operand = list[i];
    if (i == 1 && operand.type == ZYDIS_OPERAND_TYPE_REGISTER &&
        operand.encoding == ZYDIS_OPERAND_ENCODING_MASK) {
      continue;
    }
    if (first) {
      text.Append(' ');
    } else {
      text.Append(", ");
    }
    first = false;
    WriteOperand(text, context, operand, immediates);
    immediates += operand.type == ZYDIS_OPERAND_TYPE_IMMEDIATE;
    if (!evex) {
      continue;
    }
    if (i == 0 && count > 1 && list[1].encoding == ZYDIS_OPERAND_ENCODING_MASK) {
      WriteMaskDecorator(text, context);
    }
    if (operand.type == ZYDIS_OPERAND_TYPE_MEMORY) {
      WriteBroadcastDecorator(text, instruction);
    } else if (i + 1 == count ? operand.type != ZYDIS_OPERAND_TYPE_IMMEDIATE
                              : (list[i + 1].type == ZYDIS_OPERAND_TYPE_IMMEDIATE ||
                                 list[i + 1].visibility == ZYDIS_OPERAND_VISIBILITY_HIDDEN)) {
      WriteRoundingDecorator(text, instruction);
    }
  }
  // A space always follows the mnemonic, also when no operand does.
  if (first) {
    text.Append(' ');
  }
}

}  // namespace

void PrefetchInstructionText(const ZydisDecodedInstruction& instruction) {
  __builtin_prefetch(&TheTables().Mnemonic(instruction.mnemonic));
}

void WriteInstructionText(const ZydisDecodedInstruction& instruction,
                          const ZydisDecodedOperand* operands, std::uint64_t runtimeAddress,
                          char (&buffer)[64]) {
  const std::size_t map = MapOf(instruction);
  const Tables& tables = TheTables();
  const Row* row = map < text::kMapCount ? tables.Match(instruction, map) : nullptr;
  const Context context{tables, instruction, map, row, runtimeAddress};
  RecordText text(buffer);
  WritePrefixes(text, context);
  WriteMnemonic(text, context);

  // The operand list of the rule.
  const ZydisDecodedOperand* list = operands;
  std::size_t count = instruction.operand_count_visible;
  ZydisDecodedOperand reordered[2];
  switch (row != nullptr ? row->rule->operands : Operands::kAsDecoded) {
    case Operands::kAsDecoded:
      break;
    case Operands::kWithoutLast:
      count = count > 0 ? count - 1 : 0;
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
        list = reordered;
        count = 2;
      }
      break;
    case Operands::kWithoutStackTop:
      if (count == 2) {
        list = operands + 1;
        count = 1;
      }
      break;
    case Operands::kRmOnly:
      text.Append(' ');
      WriteRmOnly(text, context, operands, count);
      text.Terminate();
      return;
  }
  WriteOperands(text, context, list, count);
  text.Terminate();
}

}  // namespace varnock
