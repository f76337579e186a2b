// The decoding loop over a zero-padded copy of the bytes, and the lines it writes.
#include "disasm/listing.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace varnock {
namespace {

// Zeros after the copy of the bytes: more than the 15 bytes of the longest
// x86 instruction, so an instruction that starts inside the bytes never makes
// the library read past the copy.
constexpr std::size_t kReadMargin = 16;

constexpr std::size_t kTextSize = sizeof(DisasmRecord::CompleteInstr);
constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kHighBits = 0x8080808080808080;

// Copies the record's text (up to its first NUL, or the whole field) to
// out, lowered as CopyLowerCaseAscii does, and returns the end of the line.
// The text is taken eight characters at a time while they are ASCII: a
// character at a time (a search for the NUL, then CopyLowerCaseAscii) kept
// the command below 0.8 of the bare decoding loop in bench/disasm under
// Wine, eight at a time it stays near 0.9. The first character of 0x80 or
// above hands the rest to CopyLowerCaseAscii. Writes up to 7 bytes beyond
// the returned end. Words are little-endian, as on every Windows target.
char* CopyLoweredInstructionText(const char* text, char* out) {
  for (std::size_t i = 0; i < kTextSize; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text + i, 8);
    // The lowest flagged byte is the first zero (borrows only run upward).
    const std::uint64_t zeros = (word - kOnes) & ~word & kHighBits;
    const int count = zeros ? std::countr_zero(zeros) / 8 : 8;
    const std::uint64_t inText = count == 8 ? ~0ull : (1ull << (8 * count)) - 1;
    if (word & kHighBits & inText) {
      return CopyLowerCaseAscii(text + i, std::find(text + i, text + kTextSize, '\0'), out);
    }
    // Bytes below 0x80: adding 0x3F sets the high bit from "A" up, adding
    // 0x25 from "[" up, without a carry into the next byte of the text.
    const std::uint64_t upper = (word + kOnes * 0x3F) & ~(word + kOnes * 0x25) & kHighBits;
    const std::uint64_t lowered = word | (upper >> 2);  // 0x80 >> 2: the case bit 0x20
    std::memcpy(out, &lowered, 8);
    out += count;
    if (zeros) break;
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> PaddedCode(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> code;
  code.reserve(bytes.size() + kReadMargin);
  code.assign(bytes.begin(), bytes.end());
  // A vector's size is far below the largest size_t: this cannot wrap.
  code.resize(code.size() + kReadMargin, 0);
  return code;
}

Text DecodeListing(DisasmEntry entry, std::span<const std::uint8_t> bytes) {
  const std::vector<std::uint8_t> code = PaddedCode(bytes);
  Text listing = "\r\n";
  // About 7 characters per byte of code (a 3-byte instruction gives a line
  // of some 20): room for 8 keeps most listings from moving as they grow.
  listing.reserve(2 + 8 * bytes.size());
  // Lines go through a buffer on the stack and are appended to the listing
  // a block at a time, as the formatter does: an append per line calls the
  // C runtime's memcpy for every line, which bench/disasm shows as a good
  // part of the command's own cost. kLineRoom: the longest line, its
  // "\r\n", and the 7 bytes the copy may write beyond it.
  constexpr std::size_t kLineRoom = kTextSize + 2 + 7;
  char block[64 * kLineRoom];
  char* out = block;
  DisasmRecord record{};
  record.Options = kPrefixedNumeral;
  const auto start = reinterpret_cast<std::uintptr_t>(code.data());
  std::size_t position = 0;
  while (position < bytes.size()) {
    record.EIP = start + position;
    const std::int32_t result = entry(&record);
    if (result <= 0) break;  // kOutOfBlock, kUnknownOpcode, or no sensible length
    if (block + sizeof block - out < static_cast<std::ptrdiff_t>(kLineRoom)) {
      listing.append(block, static_cast<std::size_t>(out - block));
      out = block;
    }
    out = CopyLoweredInstructionText(record.CompleteInstr, out);
    *out++ = '\r';
    *out++ = '\n';
    position += static_cast<std::size_t>(result);
  }
  listing.append(block, static_cast<std::size_t>(out - block));
  return listing;
}

char* CopyLowerCaseAscii(const char* first, const char* last, char* out) {
  while (first != last) {
    const auto byte = static_cast<unsigned char>(*first++);
    if (byte >= 0x80) {
      *out++ = static_cast<char>(byte);
      if (first != last) *out++ = *first++;  // the second byte of a two-byte character
    } else {
      // Without a branch: letters and other characters mix unpredictably.
      const bool upper = static_cast<unsigned>(byte - 'A') < 26u;
      *out++ = static_cast<char>(byte | (upper << 5));
    }
  }
  return out;
}

}  // namespace varnock
