// The staging tests' files, read and written whole, and the small image they stage.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace varnock::test_files {

using Bytes = std::vector<std::uint8_t>;

// A stand-in image: any bytes serve, a zero and a high byte among them.
inline const Bytes kSmallImage = {'v', 'a', 'r', 'n', 'o', 'c', 'k', 0, 1, 2, 0xFF};

// The file's bytes; empty if it is missing.
inline Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

}  // namespace varnock::test_files
