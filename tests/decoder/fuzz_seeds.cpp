// Writes decoder_fuzz's seed corpus: real 32-bit code cut at instruction
// starts. It walks the sample code instruction by instruction and keeps the
// first instruction of each shape (its length and its text with the numbers
// left out), each as one input in the fuzz target's layout: the header bytes
// 02 00 (32-bit code, no block), then the instruction's bytes.
// Usage: decoder_fuzz_seeds SAMPLE_FILE OUTPUT_DIR
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "decoder/decoder.h"

namespace {

constexpr std::size_t kLongestInstruction = 15;
constexpr std::uint8_t kHeader[] = {0x02, 0x00};

// The text with every 0x-numeral written as "#".
std::string Shape(const char* text) {
  std::string shape;
  for (const char* c = text; *c != '\0';) {
    if (c[0] == '0' && c[1] == 'x') {
      shape += '#';
      for (c += 2; std::isxdigit(static_cast<unsigned char>(*c)); ++c) {
      }
    } else {
      shape += *c++;
    }
  }
  return shape;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SAMPLE_FILE OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> code{std::istreambuf_iterator<char>(file),
                                       std::istreambuf_iterator<char>()};
  if (code.empty()) {
    std::fprintf(stderr, "%s: no sample code in %s\n", argv[0], argv[1]);
    return 1;
  }
  const std::filesystem::path output = argv[2];
  std::filesystem::create_directories(output);

  varnock::DisasmRecord record{};
  record.VirtualAddr = 0x401000;
  record.Options = varnock::kPrefixedNumeral;
  std::set<std::string> shapes;
  std::size_t position = 0;
  while (position < code.size()) {
    const std::size_t left = code.size() - position;
    record.EIP = reinterpret_cast<std::uintptr_t>(code.data() + position);
    record.SecurityBlock = left < kLongestInstruction ? static_cast<std::uint32_t>(left) : 0;
    const std::int32_t length = varnock::DecodeInstruction(record);
    if (length <= 0) {
      ++position;  // not an instruction start: try the next byte
      continue;
    }
    const std::string shape = std::to_string(length) + ' ' + Shape(record.CompleteInstr);
    if (shapes.insert(shape).second) {
      char name[32];
      std::snprintf(name, sizeof name, "seed-%05zu", shapes.size());
      std::ofstream seed(output / name, std::ios::binary);
      seed.write(reinterpret_cast<const char*>(kHeader), sizeof kHeader);
      seed.write(reinterpret_cast<const char*>(code.data() + position), length);
    }
    position += static_cast<std::size_t>(length);
  }
  std::printf("%zu seeds from %zu bytes of code\n", shapes.size(), code.size());
  return 0;
}
