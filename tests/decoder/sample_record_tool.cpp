// Writes the text record of the sample code (sample_record.txt's format):
// the sample's size and digest, then one digest per block of instructions.
// With --texts it writes every call of the walk instead, one line each
// (offset, result, text, tab-separated); with --rules, each line ends in the
// table rows that chose the text (the rows of its rules, not the tables'
// defaults). scripts/decoder-sample rebase compares two builds' texts with
// them and writes sample_rule_changes.txt.
// Usage: decoder_sample_record SAMPLE_FILE [--texts | --rules]
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/decoder/sample_walk.h"
#include "tests/decoder/text_rows.h"

namespace {

// The rows that chose the text at `bytes`: those of the names, operand lists,
// keywords, immediates and targets; where there are none, the size and
// displacement rows; "-" where no row but a table's default applies.
std::string RulesOf(const std::uint8_t* bytes, std::size_t size, std::uint64_t address) {
  const auto applied = varnock::rows::RowsOf(bytes, size, address);
  if (!applied) {
    return "-";
  }
  std::string main, operands;
  for (std::size_t i = 0; i < applied->count; ++i) {
    const varnock::rows::Row* row = varnock::rows::RowAt(applied->rows[i]);
    if (row == nullptr || row->catchAll) {
      continue;
    }
    const bool detail = row->description.rfind("size keyword", 0) == 0 ||
                        row->description.rfind("displacement", 0) == 0;
    std::string& list = detail ? operands : main;
    if (list.find(row->description) == std::string::npos) {
      list += (list.empty() ? "" : "; ") + row->description;
    }
  }
  return !main.empty() ? main : !operands.empty() ? operands : "-";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace varnock::sample;
  const bool texts = argc == 3 && std::strcmp(argv[2], "--texts") == 0;
  const bool rules = argc == 3 && std::strcmp(argv[2], "--rules") == 0;
  if (argc < 2 || argc > 3 || (argc == 3 && !texts && !rules)) {
    std::fprintf(stderr, "usage: %s SAMPLE_FILE [--texts | --rules]\n", argv[0]);
    return 2;
  }
  const Bytes code = ReadFile(argv[1]);
  if (code.empty()) {
    std::fprintf(stderr, "%s: no sample code in %s\n", argv[0], argv[1]);
    return 1;
  }
  if (texts || rules) {
    Walk(code, [&](const Step& step) {
      std::printf("%zx\t%d\t%s", step.offset, step.result, step.text.c_str());
      if (rules) {
        std::printf("\t%s", RulesOf(code.data() + step.offset, code.size() - step.offset,
                                    kBaseAddress + step.offset)
                                .c_str());
      }
      std::printf("\n");
    });
    return 0;
  }
  std::vector<std::uint64_t> blocks;
  Digest digest;
  std::size_t calls = 0;
  Walk(code, [&](const Step& step) {
    AddStep(digest, step.result, step.text);
    if (++calls % kBlockSize == 0) {
      blocks.push_back(digest.value());
      digest = Digest();
    }
  });
  if (calls % kBlockSize != 0) {
    blocks.push_back(digest.value());
  }
  std::printf(
      "# The text of the decoding library over the benchmark's sample code, written\n"
      "# by `scripts/decoder-sample rebase` (decoder_sample_record): the sample it was\n"
      "# taken from, the number of calls of the walk, and one digest per block of %zu\n"
      "# calls (each call's result and text). decoder_native_test checks it.\n",
      kBlockSize);
  std::printf("sample-bytes %zu\n", code.size());
  std::printf("sample-digest %016" PRIx64 "\n", DigestOf(code));
  std::printf("calls %zu\n", calls);
  for (const std::uint64_t block : blocks) {
    std::printf("block %016" PRIx64 "\n", block);
  }
  return 0;
}
