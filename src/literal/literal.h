// The byte-set literal: the notation "{" decimal byte values separated by ","
// "}" in which a host language writes raw machine code ({144,195} is nop,
// ret). This is the one place that defines it; both conversions are pure
// functions that report nothing. Their one failure is a result too large for
// this process: std::bad_alloc, or std::length_error where a literal would be
// longer than a string can be. The commands turn either into a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnock {

// A counted sequence of bytes, such as a piece of machine code.
using ByteSet = std::vector<std::uint8_t>;

// Text in the system's ANSI code page (GBK, code page 936): 8-bit bytes in
// which a byte of 0x80 or above starts a two-byte character.
using Text = std::string;

// The size in bytes of the character of Text that starts with `lead`: 2 for
// a byte of 0x80 or above, the first byte of a two-byte character, else 1.
// Every scan of Text steps by it, so that a second byte, which may hold any
// value from 0x40 up, ASCII letters included, is never taken for a
// character of its own.
constexpr std::size_t CharacterSize(char lead) {
  return static_cast<unsigned char>(lead) >= 0x80 ? 2 : 1;
}

// What a command gives the window: the text that replaces its target edit
// box, or nullopt to leave both boxes as they are.
using CommandResult = std::optional<Text>;

// The canonical literal of `bytes`: "{", each value in decimal without
// leading zeros, separated by ",", then "}"; no spaces, no line breaks.
// An empty ByteSet gives the empty text, never "{}".
Text FormatByteSetLiteral(const ByteSet& bytes);

// Reads any text as a literal, leniently. "{" and "}" are dropped wherever
// they stand; the ASCII comma separates items (a trailing comma adds none,
// two commas in a row add an empty one); each item gives one byte: the
// leading decimal number it holds (full-width digits and signs count, as do
// a fraction and an "e"/"d" exponent), truncated toward zero, modulo 256; an
// item without a number gives 0. A byte of 0x80 or above starts a two-byte
// character whose second byte never separates or is dropped. The text is
// zero-terminated: it ends at the first NUL of the view, if there is one.
// Independent of the C locale.
ByteSet ParseByteSetLiteral(std::string_view text);

}  // namespace varnock
