// Internal to tests/decoder: the walk over the sample code that the text
// record is taken from, shared by the tool that writes the record and the
// host test that checks it. The walk decodes the sample instruction by
// instruction at VirtualAddr 0x401000 plus its offset, bounds every read by
// the sample's end, and steps one byte past an undecodable one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "decoder/decoder.h"

namespace varnock::sample {

using Bytes = std::vector<std::uint8_t>;

// Instructions per digest in the record.
constexpr std::size_t kBlockSize = 4096;
constexpr std::uint64_t kBaseAddress = 0x401000;

inline Bytes ReadFile(const char* path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// 64-bit FNV-1a: enough to tell a changed text from an unchanged one.
class Digest {
 public:
  void Add(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i) {
      value_ = (value_ ^ bytes[i]) * 0x100000001B3ull;
    }
  }
  std::uint64_t value() const { return value_; }

 private:
  std::uint64_t value_ = 0xCBF29CE484222325ull;
};

inline std::uint64_t DigestOf(const Bytes& bytes) {
  Digest digest;
  digest.Add(bytes.data(), bytes.size());
  return digest.value();
}

// One call of the walk: where it decoded, the entry's result and its text
// ("" for a result of 0, which leaves the text as it was).
struct Step {
  std::size_t offset;
  std::int32_t result;
  std::string text;
};

// Calls `visit(step)` for every call of the walk over `code`.
template <typename Visit>
void Walk(const Bytes& code, Visit visit) {
  DisasmRecord record{};
  record.Options = kPrefixedNumeral;
  std::size_t offset = 0;
  while (offset < code.size()) {
    const std::size_t left = code.size() - offset;
    record.EIP = reinterpret_cast<std::uintptr_t>(code.data() + offset);
    record.VirtualAddr = kBaseAddress + offset;
    record.SecurityBlock = left < 15 ? static_cast<std::uint32_t>(left) : 0;
    record.CompleteInstr[0] = '\0';
    const std::int32_t result = DecodeInstruction(record);
    visit(Step{offset, result, record.CompleteInstr});
    offset += result > 0 ? static_cast<std::size_t>(result) : 1;
  }
}

// Adds one call to a block's digest: its result and its text.
inline void AddStep(Digest& digest, std::int32_t result, const std::string& text) {
  digest.Add(&result, sizeof result);
  digest.Add(text.c_str(), text.size() + 1);
}

}  // namespace varnock::sample
