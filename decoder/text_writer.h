// Internal to decoder: the text of an instruction as it is written, into
// the record's 64 characters, from pieces padded to a fixed size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace varnock {

// The text being written, from pieces padded to a fixed size, each copied
// whole and counted by its length: names, keywords and decorators copy as a
// few fixed-size moves, not character by character.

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

// The text, written straight into the record's 64 characters: at most 63
// and a terminator. Pieces and numbers are stored as whole words, which may
// write past the text's end (within the 64 characters, never past them):
// what follows the terminator is unspecified, but the same for the same
// instruction. Near the end an append falls back to a character-by-character
// copy that stops at the 63rd.
class RecordText {
 public:
  static constexpr std::size_t kKept = 63;

  explicit RecordText(char (&record)[kKept + 1]) : begin_(record), end_(record) {}

  void Append(const Piece& piece) {
    if (Room() >= Piece::kRoom) {
      std::memcpy(end_, piece.text, Piece::kRoom);
      end_ += piece.size;
    } else {
      AppendCut(piece.text, piece.size);
    }
  }
  // A literal: its size is known where it is written.
  template <std::size_t N>
  void Append(const char (&literal)[N]) {
    if (Room() >= N - 1) {
      std::memcpy(end_, literal, N - 1);
      end_ += N - 1;
    } else {
      AppendCut(literal, N - 1);
    }
  }
  void Append(char c) {
    if (Room() >= 1) {
      *end_++ = c;
    }
  }
  // "0x" and the upper-case hexadecimal digits of `value`, padded with
  // zeros to `digits` (more when the value needs them).
  void AppendHex(std::uint64_t value, int digits) {
    const int needed = (64 - __builtin_clzll(value | 1) + 3) / 4;
    const auto count = static_cast<std::size_t>(digits < needed ? needed
                                                : digits > 16   ? 16
                                                                : digits);
    char* out = end_;
    char spare[2 + 16];
    if (Room() < 2 + 16) {
      out = spare;  // near the end: written whole here, then cut
    }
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
    if (out == spare) {
      AppendCut(spare, 2 + count);
    } else {
      end_ += 2 + count;
    }
  }

  bool Full() const { return Room() == 0; }
  void Terminate() { *end_ = '\0'; }

 private:
  std::size_t Room() const { return static_cast<std::size_t>(begin_ + kKept - end_); }

  void AppendCut(const char* text, std::size_t size) {
    const std::size_t room = Room();
    for (std::size_t i = 0; i < size && i < room; ++i) {
      *end_++ = text[i];
    }
  }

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

  char* begin_;
  char* end_;
};

}  // namespace varnock
