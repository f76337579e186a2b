// The decoding library on the host, called directly: the cases of its text,
// shared with the test of the DLL; every row of its tables against those
// cases; and the record of its text over the sample code
// (sample_record.txt), which shows any text that changes.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "decoder/decoder.h"
#include "tests/decoder/decoder_cases.h"
#include "tests/decoder/sample_walk.h"
#include "tests/decoder/text_rows.h"

namespace varnock {
namespace {

// Decodes each case's bytes at 0x401000 and checks its result and text, of
// which the record holds the first 63 characters.
void ExpectEachCase(const std::vector<cases::ReferenceCase>& cases) {
  for (const cases::ReferenceCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::uint8_t> bytes = c.bytes;
    bytes.resize(bytes.size() + 15);
    DisasmRecord record{};
    record.EIP = reinterpret_cast<std::uintptr_t>(bytes.data());
    record.VirtualAddr = 0x401000;
    record.Archi = c.archi;
    record.Options = kPrefixedNumeral;
    EXPECT_EQ(DecodeInstruction(record), c.length);
    EXPECT_EQ(std::string(record.CompleteInstr), std::string(c.text).substr(0, 63));
  }
}

TEST(DecoderNativeTest, WritesTheReferenceTable) { ExpectEachCase(cases::kReferenceTable); }

TEST(DecoderNativeTest, WritesEachEncodingByItsRule) { ExpectEachCase(cases::kEncodingRules); }

TEST(DecoderNativeTest, CutsTextsLongerThanTheRecordHolds) { ExpectEachCase(cases::kLongTexts); }

// sample_record.txt, read.
struct SampleRecord {
  std::size_t sampleBytes = 0;
  std::uint64_t sampleDigest = 0;
  std::size_t calls = 0;
  std::vector<std::uint64_t> blocks;
};

SampleRecord ReadRecord(const char* path) {
  SampleRecord record;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    unsigned long long value = 0;
    if (std::sscanf(line.c_str(), "sample-bytes %llu", &value) == 1) {
      record.sampleBytes = value;
    } else if (std::sscanf(line.c_str(), "sample-digest %llx", &value) == 1) {
      record.sampleDigest = value;
    } else if (std::sscanf(line.c_str(), "calls %llu", &value) == 1) {
      record.calls = value;
    } else if (std::sscanf(line.c_str(), "block %llx", &value) == 1) {
      record.blocks.push_back(value);
    }
  }
  return record;
}

// An instruction whose text changed at the last rebase of the record
// (sample_rule_changes.txt): the rows that choose it, its text then and now.
struct RuleChange {
  std::string rule;
  std::string before;
  std::string after;
};

// sample_rule_changes.txt, read: "rule ROWS" lines, each followed by its
// instructions, one per line: offset (hex), text before, text now, separated
// by tabs.
std::map<std::size_t, RuleChange> ReadRuleChanges(const char* path) {
  std::map<std::size_t, RuleChange> changes;
  std::ifstream file(path);
  std::string line;
  std::string rule;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    if (line.rfind("rule ", 0) == 0) {
      rule = line.substr(5);
      continue;
    }
    std::istringstream fields(line);
    std::string offset, before, after;
    std::getline(fields, offset, '\t');
    std::getline(fields, before, '\t');
    std::getline(fields, after, '\t');
    changes[std::stoul(offset, nullptr, 16)] = {rule, before, after};
  }
  return changes;
}

// The text of every instruction of the sample as recorded; the instructions
// the last rebase changed show the text it recorded for them. A text that
// changes without `scripts/decoder-sample rebase` fails here.
TEST(DecoderNativeTest, KeepsTheRecordedTextOfTheSampleCode) {
  const SampleRecord recorded = ReadRecord(VARNOCK_SAMPLE_RECORD);
  ASSERT_FALSE(recorded.blocks.empty()) << "no record in " << VARNOCK_SAMPLE_RECORD;
  const sample::Bytes code = sample::ReadFile(VARNOCK_SAMPLE_CODE);
  ASSERT_FALSE(code.empty()) << "no sample code in " << VARNOCK_SAMPLE_CODE;
  if (code.size() != recorded.sampleBytes || sample::DigestOf(code) != recorded.sampleDigest) {
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016" PRIx64, sample::DigestOf(code));
    GTEST_SKIP() << "The sample code " << VARNOCK_SAMPLE_CODE << " (" << code.size()
                 << " bytes, digest " << digest
                 << ") is not the one the record was taken from: this machine's mingw-w64 "
                    "installs another libstdc++-6.dll. The record says nothing about it.";
  }
  const std::map<std::size_t, RuleChange> changes = ReadRuleChanges(VARNOCK_SAMPLE_RULE_CHANGES);

  std::vector<std::uint64_t> blocks;
  sample::Digest digest;
  std::size_t calls = 0;
  std::size_t changed = 0;
  std::size_t firstDifferentBlock = SIZE_MAX;
  auto endBlock = [&] {
    if (firstDifferentBlock == SIZE_MAX && (blocks.size() >= recorded.blocks.size() ||
                                            recorded.blocks[blocks.size()] != digest.value())) {
      firstDifferentBlock = blocks.size();
    }
    blocks.push_back(digest.value());
    digest = sample::Digest();
  };
  sample::Walk(code, [&](const sample::Step& step) {
    const auto change = changes.find(step.offset);
    if (change != changes.end()) {
      EXPECT_EQ(step.text, change->second.after)
          << "at offset 0x" << std::hex << step.offset << " (rule " << change->second.rule << ")";
      ++changed;
    }
    sample::AddStep(digest, step.result, step.text);
    if (++calls % sample::kBlockSize == 0) {
      endBlock();
    }
  });
  if (calls % sample::kBlockSize != 0) {
    endBlock();
  }
  EXPECT_EQ(changed, changes.size()) << "a listed offset is not an instruction start";
  EXPECT_EQ(calls, recorded.calls);
  EXPECT_EQ(firstDifferentBlock, SIZE_MAX)
      << "the texts of block " << firstDifferentBlock << " (calls "
      << firstDifferentBlock * sample::kBlockSize << " to "
      << (firstDifferentBlock + 1) * sample::kBlockSize - 1
      << ") differ from the record: where a rule changed them, run "
         "`scripts/decoder-sample rebase` and read the changes in sample_rule_changes.txt";
}

// Every row of the text tables chooses the text of at least one case of
// decoder_cases.h: a rule without a case fails here.
TEST(DecoderNativeTest, EveryRuleRowHasACase) {
  std::set<const void*> applied;
  for (const auto* table : {&cases::kReferenceTable, &cases::kEncodingRules, &cases::kLongTexts}) {
    for (const cases::ReferenceCase& c : *table) {
      std::vector<std::uint8_t> bytes = c.bytes;
      bytes.resize(bytes.size() + 15);
      const auto rows = rows::RowsOf(bytes.data(), bytes.size(), 0x401000, c.archi);
      if (rows) {
        applied.insert(rows->rows, rows->rows + rows->count);
      }
    }
  }
  for (const rows::Row& row : rows::AllRows()) {
    EXPECT_TRUE(applied.count(row.address) != 0) << "no case for the row: " << row.description;
  }
}

// Every relative branch has a row in the branch target table, which gives
// the digits of its 16-bit target: 66 and each opcode of the one-byte and
// 0F maps, with a ModRM byte that selects xbegin (C7 F8).
TEST(DecoderNativeTest, EveryRelativeBranchHasATargetRow) {
  ZydisDecoder decoder;
  ZydisDecoderInit(&decoder, ZYDIS_MACHINE_MODE_LEGACY_32, ZYDIS_STACK_WIDTH_32);
  for (const bool twoByte : {false, true}) {
    for (unsigned opcode = 0; opcode < 256; ++opcode) {
      std::vector<std::uint8_t> bytes = {0x66};
      if (twoByte) {
        bytes.push_back(0x0F);
      }
      bytes.push_back(static_cast<std::uint8_t>(opcode));
      bytes.resize(bytes.size() + 14, 0xF8);
      ZydisDecodedInstruction instruction;
      ZydisDecodedOperand operands[ZYDIS_MAX_OPERAND_COUNT];
      if (!ZYAN_SUCCESS(ZydisDecoderDecodeFull(&decoder, bytes.data(), bytes.size(), &instruction,
                                               operands))) {
        continue;
      }
      bool relative = false;
      for (std::size_t i = 0; i < instruction.operand_count_visible; ++i) {
        relative = relative || (operands[i].type == ZYDIS_OPERAND_TYPE_IMMEDIATE &&
                                operands[i].imm.is_relative);
      }
      if (!relative) {
        continue;
      }
      const auto applied = rows::RowsOf(bytes.data(), bytes.size(), 0x401000);
      ASSERT_TRUE(applied);
      bool hasTargetRow = false;
      for (std::size_t i = 0; i < applied->count; ++i) {
        const rows::Row* row = rows::RowAt(applied->rows[i]);
        hasTargetRow = hasTargetRow || (row && row->description.rfind("branch target", 0) == 0);
      }
      EXPECT_TRUE(hasTargetRow) << "no branch target row for " << (twoByte ? "0F " : "") << std::hex
                                << opcode;
    }
  }
}

}  // namespace
}  // namespace varnock
