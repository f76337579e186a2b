// The text of one decoded instruction: ChooseText takes the mnemonic
// table's row for the encoding (text_tables.cpp), which names the
// instruction and lists its operands; WriteText writes prefixes, the name,
// then each listed operand by its kind (register, memory, immediate, branch
// target, far pointer), in the keywords and digits the tables give its
// encoding.
#include "decoder/instruction_text.h"

#include <array>
#include <cstring>
#include <span>
#include <vector>

#include "decoder/text_tables.h"
#include "decoder/text_writer.h"

namespace varnock {
namespace {

using text::Encoding;
using text::Form;
using text::ImmediateWidth;
using text::kAny;
using text::Keyword;
using text::Map;
using text::MnemonicRule;
using text::Operands;
using text::Placement;
using text::Prefix;

// ---------------------------------------------------------------------------
// What the tables' rows are keyed on, read from the decoded instruction.

Map MapOf(const ZydisDecodedInstruction& instruction) {
  if (instruction.encoding == ZYDIS_INSTRUCTION_ENCODING_3DNOW) {
    return Map::k3DNow;
  }
  if (instruction.encoding != ZYDIS_INSTRUCTION_ENCODING_LEGACY) {
    return Map::kOther;
  }
  switch (instruction.opcode_map) {
    case ZYDIS_OPCODE_MAP_DEFAULT:
      return Map::kOneByte;
    case ZYDIS_OPCODE_MAP_0F:
      return Map::k0F;
    case ZYDIS_OPCODE_MAP_0F38:
      return Map::k0F38;
    case ZYDIS_OPCODE_MAP_0F3A:
      return Map::k0F3A;
    default:
      return Map::kOther;
  }
}

// The prefix that selects among encodings of one opcode: the last F2 or F3,
// else 66.
Prefix SelectingPrefix(const ZydisDecodedInstruction& instruction) {
  Prefix repeat = Prefix::kNone;
  bool operandSize = false;
  for (std::size_t i = 0; i < instruction.raw.prefix_count; ++i) {
    switch (instruction.raw.prefixes[i].value) {
      case 0xF2:
        repeat = Prefix::kF2;
        break;
      case 0xF3:
        repeat = Prefix::kF3;
        break;
      case 0x66:
        operandSize = true;
        break;
      default:
        break;
    }
  }
  if (repeat != Prefix::kNone) {
    return repeat;
  }
  return operandSize ? Prefix::k66 : Prefix::kNone;
}

// Whether a row's encoding, in the instruction's map and opcode range,
// matches the rest of the instruction's encoding.
bool Matches(const Encoding& encoding, const ZydisDecodedInstruction& instruction) {
  const bool hasModrm = (instruction.attributes & ZYDIS_ATTRIB_HAS_MODRM) != 0;
  const auto& modrm = instruction.raw.modrm;
  const auto& immediate = instruction.raw.imm[0];
  if (encoding.prefix != Prefix::kAny && encoding.prefix != SelectingPrefix(instruction)) {
    return false;
  }
  if ((encoding.reg != kAny || encoding.rm != kAny || encoding.form != Form::kAny) && !hasModrm) {
    return false;
  }
  if ((encoding.reg != kAny && modrm.reg != encoding.reg) ||
      (encoding.rm != kAny && modrm.rm != encoding.rm) ||
      (encoding.form != Form::kAny && (modrm.mod == 3) != (encoding.form == Form::kRegister))) {
    return false;
  }
  return encoding.immediate == kAny ||
         (immediate.size != 0 &&
          (immediate.value.u & 0xFF) == static_cast<unsigned>(encoding.immediate));
}

// Whether a row's encoding matches every instruction of its map and opcode
// range.
bool MatchesWholeOpcode(const Encoding& encoding) {
  return encoding.prefix == Prefix::kAny && encoding.reg == kAny && encoding.rm == kAny &&
         encoding.form == Form::kAny && encoding.immediate == kAny;
}

// ---------------------------------------------------------------------------
// The tables, indexed by map and opcode.

// A table's rows by map and opcode: for each opcode the rows that may apply,
// in the table's order: those of its map and opcode, then those for every
// map (Map::kAny; a table lists them last). The list ends at the first row
// that matches the whole opcode, which applies where no row before it does.
template <typename Rule>
class RowIndex {
 public:
  explicit RowIndex(std::span<const Rule> rules) {
    // The rows for every map, shared by the opcodes no row names.
    for (const Rule& rule : rules) {
      if (rule.encoding.map == Map::kAny && !Add(rule)) {
        break;
      }
    }
    const Range everyMap{0, static_cast<std::uint16_t>(rows_.size())};
    for (std::size_t map = 0; map < text::kMapCount; ++map) {
      for (unsigned opcode = 0; opcode < 256; ++opcode) {
        Range& range = ranges_[map][opcode];
        range.begin = static_cast<std::uint16_t>(rows_.size());
        bool open = true;
        for (const Rule& rule : rules) {
          const Encoding& encoding = rule.encoding;
          if (open && static_cast<std::size_t>(encoding.map) == map && encoding.first <= opcode &&
              opcode <= encoding.last) {
            open = Add(rule);
          }
        }
        if (rows_.size() == range.begin) {
          range = everyMap;
          continue;
        }
        for (std::size_t i = everyMap.begin; open && i < everyMap.end; ++i) {
          open = Add(*rows_[i].rule);
        }
        range.end = static_cast<std::uint16_t>(rows_.size());
      }
    }
  }

  // The first row that matches `instruction`, in map `map`, or nullptr.
  const Rule* First(Map map, const ZydisDecodedInstruction& instruction) const {
    const Range range = ranges_[static_cast<std::size_t>(map)][instruction.opcode];
    for (std::size_t i = range.begin; i < range.end; ++i) {
      const Row& row = rows_[i];
      if (row.wholeOpcode || Matches(row.rule->encoding, instruction)) {
        return row.rule;
      }
    }
    return nullptr;
  }

 private:
  struct Row {
    const Rule* rule;
    bool wholeOpcode;  // MatchesWholeOpcode(rule->encoding)
  };
  struct Range {
    std::uint16_t begin = 0;
    std::uint16_t end = 0;
  };

  // Adds a row to the current list; gives whether rows after it may still
  // apply.
  bool Add(const Rule& rule) {
    const bool wholeOpcode = MatchesWholeOpcode(rule.encoding);
    rows_.push_back({&rule, wholeOpcode});
    return !wholeOpcode;
  }

  std::array<std::array<Range, 256>, text::kMapCount> ranges_{};
  std::vector<Row> rows_;
};

// A row of the size table with its keyword as a piece.
struct SizeKeywordRow {
  const text::SizeKeywordRule* rule;  // nullptr where no row matches
  Piece keyword;
};

struct Tables {
  RowIndex<MnemonicRule> mnemonics{text::MnemonicRules()};
  RowIndex<text::SegmentWordRule> segmentWords{text::SegmentWordRules()};
  RowIndex<text::KeywordRule> keywords{text::KeywordRules()};
  RowIndex<text::ImmediateRule> immediates{text::ImmediateRules()};
  RowIndex<text::TargetRule> targets{text::TargetRules()};
  // The names of the mnemonic table's rows, in the table's order.
  std::span<const MnemonicRule> mnemonicRules = text::MnemonicRules();
  std::vector<Piece> ruleNames;
  // The size table's row for each size up to the largest it lists, and for
  // every larger size.
  std::vector<SizeKeywordRow> sizeKeywords;
  unsigned largestListedSize = 0;
  SizeKeywordRow largerSizes;
  // The displacement table's row by placement and by size in bits (up to 64).
  std::array<std::array<const text::DisplacementRule*, 65>, 2> displacements{};
  // The names of Zydis's registers and mnemonics; x87 stack registers are
  // "st(0)" to "st(7)", where Zydis writes "st0".
  std::array<Piece, ZYDIS_REGISTER_MAX_VALUE + 1> registers;
  std::array<Piece, ZYDIS_MNEMONIC_MAX_VALUE + 1> mnemonics_;

  Tables() {
    for (const MnemonicRule& rule : mnemonicRules) {
      ruleNames.push_back(rule.name != nullptr ? MakePiece(rule.name) : Piece());
    }
    unsigned largest = 0;
    for (const text::SizeKeywordRule& rule : text::SizeKeywordRules()) {
      largest = rule.bits != kAny && static_cast<unsigned>(rule.bits) > largest
                    ? static_cast<unsigned>(rule.bits)
                    : largest;
    }
    for (unsigned bits = 0; bits <= largest; ++bits) {
      sizeKeywords.push_back(FirstSizeKeyword(bits));
    }
    largestListedSize = largest;
    largerSizes = FirstSizeKeyword(largest + 1);
    for (const text::DisplacementRule& rule : text::DisplacementRules()) {
      auto& rows = displacements[static_cast<std::size_t>(rule.placement)];
      if (rule.bits < rows.size() && rows[rule.bits] == nullptr) {
        rows[rule.bits] = &rule;
      }
    }
    for (std::size_t reg = 0; reg < registers.size(); ++reg) {
      const char* name = ZydisRegisterGetString(static_cast<ZydisRegister>(reg));
      registers[reg] = MakePiece(name != nullptr ? name : "invalid");
    }
    for (int i = 0; i < 8; ++i) {
      const char name[] = {'s', 't', '(', static_cast<char>('0' + i), ')', '\0'};
      registers[ZYDIS_REGISTER_ST0 + i] = MakePiece(name);
    }
    for (std::size_t mnemonic = 0; mnemonic < mnemonics_.size(); ++mnemonic) {
      const char* name = ZydisMnemonicGetString(static_cast<ZydisMnemonic>(mnemonic));
      mnemonics_[mnemonic] = MakePiece(name != nullptr ? name : "invalid");
    }
  }

  // The first row of the size table for `bits`.
  static SizeKeywordRow FirstSizeKeyword(unsigned bits) {
    for (const text::SizeKeywordRule& rule : text::SizeKeywordRules()) {
      if (rule.bits == kAny || static_cast<unsigned>(rule.bits) == bits) {
        return {&rule, MakePiece(rule.keyword)};
      }
    }
    return {nullptr, Piece()};
  }

  const Piece& Register(ZydisRegister reg) const {
    return static_cast<std::size_t>(reg) < registers.size() ? registers[reg] : registers[0];
  }
  const Piece& Mnemonic(ZydisMnemonic mnemonic) const {
    return static_cast<std::size_t>(mnemonic) < mnemonics_.size() ? mnemonics_[mnemonic]
                                                                  : mnemonics_[0];
  }
  const Piece& Name(const MnemonicRule& rule) const {
    return ruleNames[static_cast<std::size_t>(&rule - mnemonicRules.data())];
  }
  const SizeKeywordRow& KeywordOfSize(unsigned bits) const {
    return bits <= largestListedSize ? sizeKeywords[bits] : largerSizes;
  }
  const text::DisplacementRule* Displacement(Placement placement, unsigned bits) const {
    const auto& rows = displacements[static_cast<std::size_t>(placement)];
    return bits < rows.size() ? rows[bits] : nullptr;
  }
};

// The words of the text that no table holds.
constexpr Piece kLock = MakePiece("lock ");
constexpr Piece kRep = MakePiece("rep ");
constexpr Piece kRepne = MakePiece("repne ");
constexpr Piece kFsWord = MakePiece("fs ");
constexpr Piece kGsWord = MakePiece("gs ");
constexpr Piece kNoKeyword = MakePiece("");
constexpr Piece kImpliedOne = MakePiece("1 ");
constexpr Piece kFar = MakePiece(" far");
constexpr Piece kComma = MakePiece(", ");
constexpr Piece kFs = MakePiece("fs:");
constexpr Piece kGs = MakePiece("gs:");
constexpr Piece kColon = MakePiece(" : ");
constexpr Piece kZeroing = MakePiece(" {z}");
constexpr Piece kMaskOpen = MakePiece(" {");
constexpr Piece kSae = MakePiece(" {sae}");
constexpr Piece kBroadcasts[] = {
    MakePiece(" {1to2}"),  MakePiece(" {1to4}"),  MakePiece(" {1to8}"),
    MakePiece(" {1to16}"), MakePiece(" {1to32}"), MakePiece(" {1to64}"),
    MakePiece(" {4to8}"),  MakePiece(" {4to16}"), MakePiece(" {8to16}"),
};
constexpr Piece kRounding[] = {MakePiece(""), MakePiece(" {rn}"), MakePiece(" {rd}"),
                               MakePiece(" {ru}"), MakePiece(" {rz}")};
constexpr Piece kRoundingSae[] = {MakePiece(""), MakePiece(" {rn-sae}"), MakePiece(" {rd-sae}"),
                                  MakePiece(" {ru-sae}"), MakePiece(" {rz-sae}")};

const Tables& TheTables() {
  static const Tables tables;
  return tables;
}

std::uint64_t Mask(unsigned bits) { return bits >= 64 ? ~0ull : (1ull << bits) - 1; }

std::uint64_t SignExtendByte(std::uint64_t byte, unsigned bits) {
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int8_t>(byte))) &
         Mask(bits);
}

// The number an immediate shows, by the immediate table's width for its
// encoding: `encoded` is its `bits` encoded bits, `operandBits` the
// instruction's operand size. Gives the value and its digits.
struct Number {
  std::uint64_t value;
  int digits;
};

Number ImmediateNumber(ImmediateWidth width, std::uint64_t encoded, unsigned bits,
                       unsigned operandBits) {
  const bool smallPositive = encoded >= 0x01 && encoded <= 0x7F;
  const int operandDigits = static_cast<int>(operandBits / 4);
  switch (width) {
    case ImmediateWidth::kAsEncoded:
    case ImmediateWidth::kImpliedOne:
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
// Writing the text of a choice.

class Writer {
 public:
  Writer(const Tables& tables, const ZydisDecodedInstruction& instruction, const TextChoice& choice,
         std::uint64_t runtimeAddress, char (&buffer)[64], AppliedRows* rows)
      : tables_(tables),
        instruction_(instruction),
        choice_(choice),
        map_(choice.map),
        runtimeAddress_(runtimeAddress),
        text_(buffer),
        rows_(rows) {}

  [[gnu::always_inline]] void Write() {
    WritePrefixes();
    WriteMnemonic();
    WriteOperands();
    text_.Finish();
  }

 private:
  // Adds a row the text applies to the caller's list, if it keeps one.
  template <typename Rule>
  const Rule* Note(const Rule* row) {
    if (rows_ != nullptr) {
      rows_->Add(row);
    }
    return row;
  }

  // "lock", "rep" (also for F3 with cmps and scas, where Zydis reads
  // "repe") and "repne". The hint prefixes of later processors (bnd,
  // notrack, xacquire, xrelease) are not written. A string instruction's
  // memory operands are not shown, so its fs or gs override is written here
  // ("fs movsb "): it changes the source.
  void WritePrefixes() {
    const ZydisInstructionAttributes attributes = instruction_.attributes;
    if (!(attributes &
          (ZYDIS_ATTRIB_HAS_LOCK | ZYDIS_ATTRIB_HAS_REP | ZYDIS_ATTRIB_HAS_REPE |
           ZYDIS_ATTRIB_HAS_REPNE | ZYDIS_ATTRIB_HAS_SEGMENT_FS | ZYDIS_ATTRIB_HAS_SEGMENT_GS))) {
      return;
    }
    if (attributes & ZYDIS_ATTRIB_HAS_LOCK) {
      text_.Append(kLock);
    }
    if (attributes & (ZYDIS_ATTRIB_HAS_REP | ZYDIS_ATTRIB_HAS_REPE)) {
      text_.Append(kRep);
    } else if (attributes & ZYDIS_ATTRIB_HAS_REPNE) {
      text_.Append(kRepne);
    }
    if ((attributes & (ZYDIS_ATTRIB_HAS_SEGMENT_FS | ZYDIS_ATTRIB_HAS_SEGMENT_GS)) &&
        Note(tables_.segmentWords.First(map_, instruction_)) != nullptr) {
      text_.Append(attributes & ZYDIS_ATTRIB_HAS_SEGMENT_FS ? kFsWord : kGsWord);
    }
  }

  // The mnemonic table's name where the row has one, else Zydis's ("jmp far"
  // for a far branch); a space always follows.
  void WriteMnemonic() {
    const MnemonicRule* rule = Note(choice_.rule);
    if (rule != nullptr && rule->name != nullptr) {
      text_.Append(tables_.Name(*rule));
    } else {
      text_.Append(tables_.Mnemonic(instruction_.mnemonic));
      if (instruction_.meta.branch_type == ZYDIS_BRANCH_TYPE_FAR) {
        text_.Append(kFar);
      }
    }
    text_.Append(' ');
  }

  // The listed operands, separated by ", ", with the decorators of EVEX: the
  // mask register of EVEX is a decorator of the first operand, not an
  // operand; a broadcast follows a memory operand, rounding or "{sae}" the
  // last register operand.
  void WriteOperands() {
    const bool evex = instruction_.encoding == ZYDIS_INSTRUCTION_ENCODING_EVEX ||
                      instruction_.encoding == ZYDIS_INSTRUCTION_ENCODING_MVEX;
    const std::size_t count = choice_.count;
    std::size_t immediates = 0;
    bool first = true;
    for (std::size_t i = 0; i < count && !text_.Full(); ++i) {
      const ListedOperand& listed = choice_.operands[i];
      if (listed.kind != ListedOperand::Kind::kDecoded) {
        if (!first) {
          text_.Append(kComma);
        }
        first = false;
        if (listed.kind == ListedOperand::Kind::kStackTop) {
          WriteRegister(ZYDIS_REGISTER_ST0);
        } else {
          WriteRmOnly(listed.index != ListedOperand::kNone ? &choice_.decoded[listed.index]
                                                           : nullptr);
        }
        continue;
      }
      const ZydisDecodedOperand& operand = choice_.decoded[listed.index];
      if (i == 1 && operand.type == ZYDIS_OPERAND_TYPE_REGISTER &&
          operand.encoding == ZYDIS_OPERAND_ENCODING_MASK) {
        continue;
      }
      if (!first) {
        text_.Append(kComma);
      }
      first = false;
      WriteOperand(operand, immediates);
      immediates += operand.type == ZYDIS_OPERAND_TYPE_IMMEDIATE;
      if (!evex) {
        continue;
      }
      const ZydisDecodedOperand* next = i + 1 < count ? Decoded(i + 1) : nullptr;
      if (i == 0 && next != nullptr && next->encoding == ZYDIS_OPERAND_ENCODING_MASK) {
        WriteMask();
      }
      if (operand.type == ZYDIS_OPERAND_TYPE_MEMORY) {
        WriteBroadcast();
      } else if (next == nullptr ? operand.type != ZYDIS_OPERAND_TYPE_IMMEDIATE
                                 : (next->type == ZYDIS_OPERAND_TYPE_IMMEDIATE ||
                                    next->visibility == ZYDIS_OPERAND_VISIBILITY_HIDDEN)) {
        WriteRounding();
      }
    }
  }

  // The `i`th listed operand where it is one of Zydis's, else nullptr.
  const ZydisDecodedOperand* Decoded(std::size_t i) const {
    const ListedOperand& listed = choice_.operands[i];
    return listed.kind == ListedOperand::Kind::kDecoded ? &choice_.decoded[listed.index] : nullptr;
  }

  void WriteOperand(const ZydisDecodedOperand& operand, std::size_t immediateIndex) {
    switch (operand.type) {
      case ZYDIS_OPERAND_TYPE_REGISTER:
        return WriteRegister(operand.reg.value);
      case ZYDIS_OPERAND_TYPE_MEMORY:
        return WriteMemory(operand, Keyword(operand));
      case ZYDIS_OPERAND_TYPE_POINTER:
        // Far pointers: the selector in four digits, the offset in eight.
        text_.AppendHex(operand.ptr.segment, 4);
        text_.Append(kColon);
        return text_.AppendHex(operand.ptr.offset, 8);
      case ZYDIS_OPERAND_TYPE_IMMEDIATE:
        if (operand.imm.is_relative) {
          return WriteTarget(operand);
        }
        return WriteImmediate(operand, immediateIndex);
      default:
        return;
    }
  }

  void WriteRegister(ZydisRegister reg) { text_.Append(tables_.Register(reg)); }

  // ---- Memory operands.

  // The size table's keyword for `bits`.
  const Piece& SizeKeyword(unsigned bits) {
    const SizeKeywordRow& row = tables_.KeywordOfSize(bits);
    Note(row.rule);
    return row.keyword;
  }

  // The keyword of a memory operand, by the keyword table's row for the
  // encoding.
  const Piece& Keyword(const ZydisDecodedOperand& operand) {
    const text::KeywordRule* rule = Note(tables_.keywords.First(map_, instruction_));
    switch (rule != nullptr ? rule->keyword : Keyword::kBySize) {
      case Keyword::kBySize:
        return SizeKeyword(operand.size);
      case Keyword::kNone:
        break;
      case Keyword::kByte:
        return SizeKeyword(8);
      case Keyword::kOperandSize:
        return SizeKeyword(instruction_.operand_width);
    }
    return kNoKeyword;
  }

  // The displacement table's digits, or none where no row matches.
  int DisplacementDigits(Placement placement, unsigned bits) {
    const text::DisplacementRule* rule = Note(tables_.Displacement(placement, bits));
    return rule != nullptr ? rule->digits : 0;
  }

  // The width in bits of an absolute address: 16 with a 16-bit operand size,
  // else 32 (64 in 64-bit code).
  unsigned AddressBits() const {
    if (instruction_.machine_mode == ZYDIS_MACHINE_MODE_LONG_64) {
      return 64;
    }
    return instruction_.operand_width == 16 ? 16 : 32;
  }

  // Only fs and gs are written ("dword ptr fs:[0x00000030]"): cs, ds, es and
  // ss name base 0 in the flat model of 32-bit Windows. lea's operand shows
  // its override too ("lea eax, dword ptr fs:[eax]"): Zydis ignores the
  // prefix there, since an address computation reads no segment, so the last
  // segment prefix of the encoding decides.
  ZydisRegister Segment(const ZydisDecodedOperandMem& mem) const {
    if (mem.type != ZYDIS_MEMOP_TYPE_AGEN) {
      return mem.segment;
    }
    ZydisRegister segment = mem.segment;
    for (std::size_t i = 0; i < instruction_.raw.prefix_count; ++i) {
      switch (instruction_.raw.prefixes[i].value) {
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

  // A memory operand: keyword (an empty one keeps its space: "fxsave  [eax]"),
  // segment, "[base+index*scale+disp]". Scale 1 is not written. The
  // displacement is written whenever the encoding has one, zero included,
  // with its sign, in the digits the displacement table gives its encoded
  // size ("[ebp-0x04]", "[esi+0x00000000]", "[bp-0x000000F0]"). Without a
  // base register the displacement is an address: it comes first, unsigned,
  // in the digits of the address size ("[0x00402010+edi*4]", "[0x1234]"). An
  // operand relative to the instruction pointer (64-bit code) is written as
  // its absolute address.
  void WriteMemory(const ZydisDecodedOperand& operand, const Piece& keyword) {
    const ZydisDecodedOperandMem& mem = operand.mem;
    text_.Append(keyword);
    text_.Append(' ');
    const ZydisRegister segment = Segment(mem);
    if (segment == ZYDIS_REGISTER_FS) {
      text_.Append(kFs);
    } else if (segment == ZYDIS_REGISTER_GS) {
      text_.Append(kGs);
    }
    text_.Append('[');
    const auto displacement = static_cast<std::uint64_t>(mem.disp.value);
    if (mem.base == ZYDIS_REGISTER_EIP || mem.base == ZYDIS_REGISTER_RIP) {
      const unsigned bits = AddressBits();
      text_.AppendHex((runtimeAddress_ + instruction_.length + displacement) & Mask(bits),
                      DisplacementDigits(Placement::kAddress, bits));
      text_.Append(']');
      return;
    }
    bool first = true;
    if (mem.base == ZYDIS_REGISTER_NONE) {
      if (mem.disp.has_displacement || mem.index == ZYDIS_REGISTER_NONE) {
        text_.AppendHex(displacement & Mask(instruction_.address_width),
                        DisplacementDigits(Placement::kAddress, instruction_.address_width));
        first = false;
      }
    } else {
      WriteRegister(mem.base);
      first = false;
    }
    if (mem.index != ZYDIS_REGISTER_NONE) {
      if (!first) {
        text_.Append('+');
      }
      WriteRegister(mem.index);
      if (mem.scale > 1) {
        text_.Append('*');
        text_.Append(static_cast<char>('0' + mem.scale));
      }
    }
    if (mem.base != ZYDIS_REGISTER_NONE && mem.disp.has_displacement) {
      const bool negative = mem.disp.value < 0;
      text_.Append(negative ? '-' : '+');
      text_.AppendHex(negative ? 0 - displacement : displacement,
                      DisplacementDigits(Placement::kAfterRegister, instruction_.raw.disp.size));
    }
    text_.Append(']');
  }

  // The operand size of an instruction whose r/m operand the text gives
  // alone: 16 or 32 bits as the 66 prefix chooses, 64 with REX.W.
  unsigned RmOnlyBits() const {
    if (instruction_.machine_mode == ZYDIS_MACHINE_MODE_LONG_64 && instruction_.raw.rex.W) {
      return 64;
    }
    // The prefix byte itself: Zydis reads 66 as part of the opcode in some of
    // these encodings (bndmov).
    bool operandSize = false;
    for (std::size_t i = 0; i < instruction_.raw.prefix_count; ++i) {
      operandSize = operandSize || instruction_.raw.prefixes[i].value == 0x66;
    }
    const bool bits16 = instruction_.machine_mode == ZYDIS_MACHINE_MODE_LEGACY_16 ||
                        instruction_.machine_mode == ZYDIS_MACHINE_MODE_REAL_16;
    return operandSize != bits16 ? 16 : 32;
  }

  // The r/m operand alone: a general register of the operand size, whatever
  // register class Zydis reads there, or the memory operand with the operand
  // size's keyword.
  void WriteRmOnly(const ZydisDecodedOperand* memory) {
    const unsigned bits = RmOnlyBits();
    if (memory != nullptr) {
      return WriteMemory(*memory, SizeKeyword(bits));
    }
    const ZydisRegisterClass registers = bits == 16   ? ZYDIS_REGCLASS_GPR16
                                         : bits == 32 ? ZYDIS_REGCLASS_GPR32
                                                      : ZYDIS_REGCLASS_GPR64;
    const auto id =
        static_cast<std::uint8_t>(instruction_.raw.modrm.rm | (instruction_.raw.rex.B << 3));
    WriteRegister(ZydisRegisterEncode(registers, id));
  }

  // ---- Immediates and branch targets.

  // An immediate, the `index`th one of the encoding, in the digits the
  // immediate table's row gives its encoding.
  void WriteImmediate(const ZydisDecodedOperand& operand, std::size_t index) {
    const text::ImmediateRule* rule = Note(tables_.immediates.First(map_, instruction_));
    const ImmediateWidth width = rule != nullptr ? rule->width : ImmediateWidth::kAsEncoded;
    if (width == ImmediateWidth::kImpliedOne) {
      text_.Append(kImpliedOne);
      return;
    }
    if (index < std::size(instruction_.raw.imm) && instruction_.raw.imm[index].size != 0) {
      const unsigned bits = instruction_.raw.imm[index].size;
      const Number number = ImmediateNumber(width, instruction_.raw.imm[index].value.u & Mask(bits),
                                            bits, instruction_.operand_width);
      text_.AppendHex(number.value, number.digits);
      return;
    }
    text_.AppendHex(operand.imm.value.u & Mask(operand.size), operand.size / 4);
  }

  // Branch and call targets are absolute, wrapped to the address size: eight
  // digits; with a 16-bit operand size, wrapped to 16 bits, in the digits the
  // target table gives the encoding ("jmp 0x00001013", "jmp 0x9004");
  // sixteen in 64-bit code.
  void WriteTarget(const ZydisDecodedOperand& operand) {
    const unsigned bits = AddressBits();
    const std::uint64_t target =
        (runtimeAddress_ + instruction_.length + static_cast<std::uint64_t>(operand.imm.value.s)) &
        Mask(bits);
    int digits = static_cast<int>(bits / 4);
    if (bits == 16) {
      const text::TargetRule* rule = Note(tables_.targets.First(map_, instruction_));
      digits = rule != nullptr ? rule->digits : 0;
    }
    text_.AppendHex(target, digits);
  }

  // ---- EVEX decorators.

  void WriteMask() {
    if (instruction_.avx.mask.reg == ZYDIS_REGISTER_K0) {
      return;
    }
    text_.Append(kMaskOpen);
    WriteRegister(instruction_.avx.mask.reg);
    text_.Append('}');
    // A "zeroing masking only" instruction (vcmpsd) does not show the zeroing.
    if ((instruction_.avx.mask.mode == ZYDIS_MASK_MODE_ZEROING ||
         instruction_.avx.mask.mode == ZYDIS_MASK_MODE_CONTROL_ZEROING) &&
        instruction_.raw.evex.z) {
      text_.Append(kZeroing);
    }
  }

  void WriteBroadcast() {
    if (instruction_.avx.broadcast.is_static) {
      return;
    }
    switch (instruction_.avx.broadcast.mode) {
      case ZYDIS_BROADCAST_MODE_1_TO_2:
        return text_.Append(kBroadcasts[0]);
      case ZYDIS_BROADCAST_MODE_1_TO_4:
        return text_.Append(kBroadcasts[1]);
      case ZYDIS_BROADCAST_MODE_1_TO_8:
        return text_.Append(kBroadcasts[2]);
      case ZYDIS_BROADCAST_MODE_1_TO_16:
        return text_.Append(kBroadcasts[3]);
      case ZYDIS_BROADCAST_MODE_1_TO_32:
        return text_.Append(kBroadcasts[4]);
      case ZYDIS_BROADCAST_MODE_1_TO_64:
        return text_.Append(kBroadcasts[5]);
      case ZYDIS_BROADCAST_MODE_4_TO_8:
        return text_.Append(kBroadcasts[6]);
      case ZYDIS_BROADCAST_MODE_4_TO_16:
        return text_.Append(kBroadcasts[7]);
      case ZYDIS_BROADCAST_MODE_8_TO_16:
        return text_.Append(kBroadcasts[8]);
      default:
        return;
    }
  }

  void WriteRounding() {
    const auto mode = static_cast<std::size_t>(instruction_.avx.rounding.mode);
    if (mode < std::size(kRounding)) {
      text_.Append(instruction_.avx.has_sae ? kRoundingSae[mode] : kRounding[mode]);
    }
    if (instruction_.avx.has_sae && mode == ZYDIS_ROUNDING_MODE_INVALID) {
      text_.Append(kSae);
    }
  }

  const Tables& tables_;
  const ZydisDecodedInstruction& instruction_;
  const TextChoice& choice_;
  const Map map_;
  const std::uint64_t runtimeAddress_;
  RecordText text_;
  AppliedRows* rows_;
};

// ---------------------------------------------------------------------------
// Choosing the name and operand list.

// The operand list of the mnemonic table's row, from Zydis's visible
// operands. Choose and Writer::Write are inlined into WriteInstructionText,
// the entry's path, so that the choice stays in its frame.
[[gnu::always_inline]] inline TextChoice Choose(const Tables& tables,
                                                const ZydisDecodedInstruction& instruction,
                                                const ZydisDecodedOperand* operands) {
  TextChoice choice;
  choice.map = MapOf(instruction);
  choice.rule = tables.mnemonics.First(choice.map, instruction);
  choice.decoded = operands;
  // Zydis's operands in their order, then as the row lists them.
  ListedOperand* list = choice.operands;
  for (std::uint8_t i = 0; i < TextChoice::kMostOperands; ++i) {
    list[i] = {ListedOperand::Kind::kDecoded, i};
  }
  std::size_t count = instruction.operand_count_visible;
  switch (choice.rule != nullptr ? choice.rule->operands : Operands::kAsDecoded) {
    case Operands::kAsDecoded:
      break;
    case Operands::kWithoutLast:
      count = count > 0 ? count - 1 : 0;
      break;
    case Operands::kSwapped:
      if (count == 2) {
        list[0].index = 1;
        list[1].index = 0;
      }
      break;
    case Operands::kStackTopFirst:
      if (count == 1) {
        list[1] = list[0];
        list[0] = {ListedOperand::Kind::kStackTop, ListedOperand::kNone};
        count = 2;
      }
      break;
    case Operands::kWithoutStackTop:
      if (count == 2) {
        list[0] = list[1];
        count = 1;
      }
      break;
    case Operands::kRmOnly: {
      std::uint8_t memory = ListedOperand::kNone;
      for (std::uint8_t i = 0; i < count && instruction.raw.modrm.mod != 3; ++i) {
        if (operands[i].type == ZYDIS_OPERAND_TYPE_MEMORY) {
          memory = i;
          break;
        }
      }
      list[0] = {ListedOperand::Kind::kRmOnly, memory};
      count = 1;
      break;
    }
    case Operands::kEncodedOnly: {
      std::size_t kept = 0;
      for (std::uint8_t i = 0; i < count; ++i) {
        if (operands[i].encoding != ZYDIS_OPERAND_ENCODING_NONE) {
          list[kept++] = {ListedOperand::Kind::kDecoded, i};
        }
      }
      count = kept;
      break;
    }
  }
  choice.count = count;
  return choice;
}

}  // namespace

TextChoice ChooseText(const ZydisDecodedInstruction& instruction,
                      const ZydisDecodedOperand* operands) {
  return Choose(TheTables(), instruction, operands);
}

void WriteText(const ZydisDecodedInstruction& instruction, const TextChoice& choice,
               std::uint64_t runtimeAddress, char (&buffer)[64], AppliedRows* rows) {
  Writer(TheTables(), instruction, choice, runtimeAddress, buffer, rows).Write();
}

void WriteInstructionText(const ZydisDecodedInstruction& instruction,
                          const ZydisDecodedOperand* operands, std::uint64_t runtimeAddress,
                          char (&buffer)[64]) {
  const Tables& tables = TheTables();
  const TextChoice choice = Choose(tables, instruction, operands);
  Writer(tables, instruction, choice, runtimeAddress, buffer, nullptr).Write();
}

}  // namespace varnock
