// Internal to decoder: the text of an instruction as it is written, into
// the record's 64 characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace varnock {

// A word of the text (a name, keyword, register or decorator), padded with
// zeros to a fixed size: the writer copies it whole, as a few fixed-size
// moves, and counts its length.
struct Piece {
  static constexpr std::size_t kRoom = 24;  // longer than any name: Zydis's longest has 18
  char text[kRoom] = {};
  std::uint8_t size = 0;
};

constexpr Piece MakePiece(const char* text) {
  Piece piece;
  while (text[piece.size] != '\0' && piece.size < Piece::kRoom) {
    piece.text[piece.size] = text[piece.size];
    ++piece.size;
  }
  return piece;
}

// The text, made in a buffer of its own and copied into the record's 64
// characters when it is done: at most 63 and a terminator, cut at the 63rd
// character where it is longer. Nothing is written to the record past the
// terminator. Pieces are copied into the buffer whole: the buffer has room
// for a whole piece after its 63rd character.
class RecordText {
 public:
  static constexpr std::size_t kKept = 63;

  explicit RecordText(char (&record)[kKept + 1]) : record_(record) {}
  RecordText(const RecordText&) = delete;
  RecordText& operator=(const RecordText&) = delete;

  void Append(const Piece& piece) {
    if (size_ < kKept) {
      std::memcpy(text_ + size_, piece.text, Piece::kRoom);
      size_ += piece.size;
    }
  }
  void Append(char c) {
    if (size_ < kKept) {
      text_[size_++] = c;
    }
  }
  // "0x" and the upper-case hexadecimal digits of `value`, padded with
  // zeros to `digits` (more when the value needs them). The digits are
  // stored as whole 8-byte words, within the room after the text.
  void AppendHex(std::uint64_t value, int digits) {
    if (size_ >= kKept) {
      return;
    }
    const int needed = (64 - __builtin_clzll(value | 1) + 3) / 4;
    const auto count = static_cast<std::size_t>(digits < needed ? needed
                                                : digits > 16   ? 16
                                                                : digits);
    char* out = text_ + size_;
    out[0] = '0';
    out[1] = 'x';
    const std::uint64_t low = HexDigits(static_cast<std::uint32_t>(value));
    if (count <= 8) {
      // The last `count` of the eight digits: the first ones sit in the low bytes.
      const std::uint64_t last = low >> (8 * (8 - count));
      std::memcpy(out + 2, &last, 8);
    } else {
      const std::uint64_t high =
          HexDigits(static_cast<std::uint32_t>(value >> 32)) >> (8 * (16 - count));
      std::memcpy(out + 2, &high, 8);
      std::memcpy(out + 2 + (count - 8), &low, 8);
    }
    size_ += 2 + count;
  }

  bool Full() const { return size_ >= kKept; }

  // Copies the text, cut to 63 characters, and its terminator into the
  // record.
  void Finish() {
    const std::size_t kept = size_ < kKept ? size_ : kKept;
    std::memcpy(record_, text_, kept);
    record_[kept] = '\0';
  }

 private:
  // The eight hexadecimal digits of `value`, the first in the lowest byte.
  static std::uint64_t HexDigits(std::uint32_t value) {
    // One nibble per byte, the lowest nibble in the lowest byte; then the
    // bytes reversed.
    std::uint64_t x = value;
    x = ((x & 0xFFFF0000ull) << 16) | (x & 0xFFFFull);
    x = ((x & 0x0000FF000000FF00ull) << 8) | (x & 0x000000FF000000FFull);
    x = ((x & 0x00F000F000F000F0ull) << 4) | (x & 0x000F000F000F000Full);
    x = __builtin_bswap64(x);
    // '0'-'9' for 0-9, 'A'-'F' for 10-15: 7 more where the nibble is above 9.
    const std::uint64_t above9 = ((x + 0x0606060606060606ull) >> 4) & 0x0101010101010101ull;
    return x + 0x3030303030303030ull + above9 * 7;
  }

  char* record_;
  std::size_t size_ = 0;
  char text_[kKept + Piece::kRoom];  // room for a whole piece, or a number, after the 63rd
};

}  // namespace varnock
