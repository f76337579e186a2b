// Internal to tests/decoder: the rows of the text tables that make an
// instruction's text, for the test that every row has a case and for the
// sample record's list of rule changes. Decodes as the library's entry does
// (32-bit code unless told otherwise), then writes the text and keeps the
// rows it applied.
#pragma once

#include <Zydis/Zydis.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "decoder/instruction_text.h"
#include "decoder/text_tables.h"

namespace varnock::rows {

// The rows of the tables that make the text of the instruction at `bytes`
// in the code of `archi` (16, 64, else 32-bit code, as the record's Archi),
// or nothing where Zydis finds no instruction.
inline std::optional<AppliedRows> RowsOf(const std::uint8_t* bytes, std::size_t size,
                                         std::uint64_t address, std::uint32_t archi = 32) {
  ZydisDecoder decoder;
  if (archi == 64) {
    ZydisDecoderInit(&decoder, ZYDIS_MACHINE_MODE_LONG_64, ZYDIS_STACK_WIDTH_64);
  } else if (archi == 16) {
    ZydisDecoderInit(&decoder, ZYDIS_MACHINE_MODE_LEGACY_16, ZYDIS_STACK_WIDTH_16);
  } else {
    ZydisDecoderInit(&decoder, ZYDIS_MACHINE_MODE_LEGACY_32, ZYDIS_STACK_WIDTH_32);
  }
  ZydisDecoderContext context;
  ZydisDecodedInstruction instruction;
  ZydisDecodedOperand operands[ZYDIS_MAX_OPERAND_COUNT_VISIBLE];
  if (!ZYAN_SUCCESS(ZydisDecoderDecodeInstruction(&decoder, &context, bytes, size < 15 ? size : 15,
                                                  &instruction)) ||
      !ZYAN_SUCCESS(ZydisDecoderDecodeOperands(&decoder, &context, &instruction, operands,
                                               instruction.operand_count_visible))) {
    return std::nullopt;
  }
  AppliedRows rows;
  char text[64];
  WriteText(instruction, ChooseText(instruction, operands), address, text, &rows);
  return rows;
}

// An encoding as a reader writes it: "0F 18 /4 mem", "F3 0F 1E /7 rm3 reg".
inline std::string Describe(const text::Encoding& encoding) {
  static const char* const kMaps[] = {"", "0F ", "0F 38 ", "0F 3A ", "3DNow! ", "other ", ""};
  static const char* const kPrefixes[] = {"", "NP ", "66 ", "F3 ", "F2 "};
  if (encoding.map == text::Map::kAny) {
    return "every encoding";
  }
  char text[96];
  int size =
      std::snprintf(text, sizeof text, "%s%s%02X", kPrefixes[static_cast<int>(encoding.prefix)],
                    kMaps[static_cast<int>(encoding.map)], encoding.first);
  if (encoding.last != encoding.first) {
    size += std::snprintf(text + size, sizeof text - size, "-%02X", encoding.last);
  }
  if (encoding.reg != text::kAny) {
    size += std::snprintf(text + size, sizeof text - size, " /%d", encoding.reg);
  }
  if (encoding.rm != text::kAny) {
    size += std::snprintf(text + size, sizeof text - size, " rm%d", encoding.rm);
  }
  if (encoding.form != text::Form::kAny) {
    size += std::snprintf(text + size, sizeof text - size, "%s",
                          encoding.form == text::Form::kRegister ? " reg" : " mem");
  }
  if (encoding.immediate != text::kAny) {
    std::snprintf(text + size, sizeof text - size, " ib %02X", encoding.immediate);
  }
  return text;
}

inline std::string Describe(const text::MnemonicRule& rule) {
  std::string text = "mnemonic " + Describe(rule.encoding);
  if (rule.name != nullptr) {
    text += std::string(": ") + rule.name;
  }
  static const char* const kListings[] = {
      "",
      ", without the last operand",
      ", operands swapped",
      ", st(0) first",
      ", without st(0)",
      ", the r/m operand alone",
      ", only the operands the encoding names",
  };
  return text + kListings[static_cast<int>(rule.operands)];
}
inline std::string Describe(const text::SegmentWordRule& rule) {
  return "string instruction " + Describe(rule.encoding);
}
inline std::string Describe(const text::KeywordRule& rule) {
  static const char* const kKeywords[] = {"by size", "none", "byte", "operand size"};
  return "keyword " + Describe(rule.encoding) + ": " + kKeywords[static_cast<int>(rule.keyword)];
}
inline std::string Describe(const text::SizeKeywordRule& rule) {
  return "size keyword " +
         (rule.bits == text::kAny ? std::string("any") : std::to_string(rule.bits)) + " bits: \"" +
         std::string(rule.keyword) + "\"";
}
inline std::string Describe(const text::ImmediateRule& rule) {
  static const char* const kWidths[] = {"as encoded",  "eight digits", "signed byte", "factor byte",
                                        "shift count", "push byte",    "implied 1"};
  return "immediate " + Describe(rule.encoding) + ": " + kWidths[static_cast<int>(rule.width)];
}
inline std::string Describe(const text::TargetRule& rule) {
  return "branch target " + Describe(rule.encoding) + ": " + std::to_string(rule.digits) +
         " digits with 66";
}
inline std::string Describe(const text::DisplacementRule& rule) {
  return std::string("displacement ") +
         (rule.placement == text::Placement::kAddress ? "as an address, " : "after a register, ") +
         std::to_string(rule.bits) + " bits: " + std::to_string(rule.digits) + " digits";
}

// Every row of every table, described; the catch-all rows (a table's
// default) marked.
struct Row {
  const void* address;
  std::string description;
  bool catchAll;
};

template <typename Rule>
void AddRows(std::vector<Row>& rows, std::span<const Rule> rules, bool lastCatchesAll) {
  for (const Rule& rule : rules) {
    rows.push_back({&rule, Describe(rule), lastCatchesAll && &rule == &rules.back()});
  }
}

inline const std::vector<Row>& AllRows() {
  static const std::vector<Row> rows = [] {
    std::vector<Row> all;
    AddRows(all, text::MnemonicRules(), false);
    AddRows(all, text::SegmentWordRules(), false);
    AddRows(all, text::KeywordRules(), true);
    AddRows(all, text::SizeKeywordRules(), true);
    AddRows(all, text::ImmediateRules(), true);
    AddRows(all, text::TargetRules(), false);
    AddRows(all, text::DisplacementRules(), false);
    return all;
  }();
  return rows;
}

inline const Row* RowAt(const void* address) {
  for (const Row& row : AllRows()) {
    if (row.address == address) {
      return &row;
    }
  }
  return nullptr;
}

}  // namespace varnock::rows
