// Writes the text record of the sample code (sample_record.txt's format):
// the sample's size and digest, then one digest per block of instructions.
// With --texts it writes every call of the walk instead, one line each
// (offset, result, text, tab-separated), to compare two builds' texts.
// Usage: decoder_sample_record SAMPLE_FILE [--texts]
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "tests/decoder/sample_walk.h"

int main(int argc, char** argv) {
  using namespace varnock::sample;
  if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "--texts") != 0)) {
    std::fprintf(stderr, "usage: %s SAMPLE_FILE [--texts]\n", argv[0]);
    return 2;
  }
  const Bytes code = ReadFile(argv[1]);
  if (code.empty()) {
    std::fprintf(stderr, "%s: no sample code in %s\n", argv[0], argv[1]);
    return 1;
  }
  if (argc == 3) {
    Walk(code, [](const Step& step) {
      std::printf("%zx\t%d\t%s\n", step.offset, step.result, step.text.c_str());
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
  std::printf("sample-bytes %zu\n", code.size());
  std::printf("sample-digest %016" PRIx64 "\n", DigestOf(code));
  std::printf("calls %zu\n", calls);
  for (const std::uint64_t block : blocks) {
    std::printf("block %016" PRIx64 "\n", block);
  }
  return 0;
}
