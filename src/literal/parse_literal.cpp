// Lenient parsing of any text into a ByteSet, item by item: the braces are
// dropped, the commas separate the items, and each item gives the byte of
// the number it starts with.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "literal/literal.h"

namespace varnock {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Space, tab, line feed, vertical tab, form feed, carriage return: the C
// locale's white space, fixed here whatever the current locale.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool IsBrace(char c) { return c == '{' || c == '}'; }

bool IsExponentLetter(char c) { return c == 'e' || c == 'E' || c == 'd' || c == 'D'; }

// The ASCII character a two-byte GBK character stands for in a number, or
// 0 when it has none: the full-width forms of "!" to "~" (0xA3 0xA1-0xFE),
// the ideographic space, the full-width tilde and the two stars.
char FoldFullWidth(unsigned char lead, unsigned char second) {
  if (lead == 0xA3 && second >= 0xA1 && second <= 0xFE) {
    return static_cast<char>(second - 0x80);
  }
  if (lead == 0xA1) {
    switch (second) {
      case 0xA1:
        return ' ';
      case 0xAB:
        return '~';
      case 0xEE:
      case 0xEF:
        return '*';
    }
  }
  return 0;
}

// The low 8 bits of a magnitude truncated toward zero, negated if
// `negative`; a magnitude of 2^63 or more (infinity included) gives 0, as it
// has no signed 64-bit integer.
std::uint8_t TruncatedByte(double magnitude, bool negative) {
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (!(magnitude < kTwoTo63)) return 0;
  const auto whole = static_cast<std::uint64_t>(magnitude);
  return static_cast<std::uint8_t>(negative ? 0 - whole : whole);
}

// The byte of one item, given with its braces removed and its full-width
// forms folded. Reads the longest prefix "[+-] digits [. digits]
// [eEdD [+-] digits]" (at least one mantissa digit) after leading white
// space; no number gives 0.
std::uint8_t ItemByte(std::string_view item) {
  std::size_t i = 0;
  while (i < item.size() && IsSpace(item[i])) ++i;
  bool negative = false;
  if (i < item.size() && (item[i] == '+' || item[i] == '-')) {
    negative = item[i] == '-';
    ++i;
  }
  // The number without its sign, in the form from_chars reads: it knows no
  // "d" exponent.
  std::string number;
  std::size_t digits = 0;
  for (; i < item.size() && IsDigit(item[i]); ++i, ++digits) number += item[i];
  if (i < item.size() && item[i] == '.') {
    number += item[i++];
    for (; i < item.size() && IsDigit(item[i]); ++i, ++digits) number += item[i];
  }
  if (digits == 0) return 0;
  if (i < item.size() && IsExponentLetter(item[i])) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < item.size() && (item[j] == '+' || item[j] == '-')) exponent += item[j++];
    if (j < item.size() && IsDigit(item[j])) {
      for (; j < item.size() && IsDigit(item[j]); ++j) exponent += item[j];
      number += exponent;
    }
  }
  // from_chars rounds correctly whatever the number of digits, does not
  // look at the locale, and reports overflow (and underflow) as out of
  // range: infinity and a vanishing value both give byte 0.
  double magnitude = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), magnitude);
  if (result.ec != std::errc{}) return 0;
  return TruncatedByte(magnitude, negative);
}

// The byte of a canonical item at the start of `text`: one to three digits
// and the comma that ends it; nullopt for anything else. Nearly every item
// of a real literal is one, and its byte needs no item of its own.
std::optional<std::uint8_t> CanonicalItemByte(std::string_view text) {
  unsigned value = 0;
  std::size_t digits = 0;
  for (; digits < 3 && digits < text.size() && IsDigit(text[digits]); ++digits) {
    value = value * 10 + static_cast<unsigned>(text[digits] - '0');
  }
  if (digits == 0 || digits == text.size() || text[digits] != ',') return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

}  // namespace

ByteSet ParseByteSetLiteral(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  ByteSet bytes;
  bytes.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), ',')) + 1);
  std::string item;  // the current item, braces dropped and full-width forms folded
  std::size_t i = 0;
  while (i < text.size()) {
    if (item.empty()) {
      if (const auto byte = CanonicalItemByte(text.substr(i))) {
        bytes.push_back(*byte);
        i = text.find(',', i) + 1;
        continue;
      }
    }
    const char c = text[i];
    if (c == ',') {
      bytes.push_back(ItemByte(item));
      item.clear();
      ++i;
    } else if (IsBrace(c)) {
      ++i;
    } else if (CharacterSize(c) == 2 && i + 1 < text.size()) {
      // A two-byte character: its second byte never separates or is
      // dropped, whatever its value.
      const char folded =
          FoldFullWidth(static_cast<unsigned char>(c), static_cast<unsigned char>(text[i + 1]));
      if (folded != 0) {
        item += folded;
      } else {
        item.append(text.substr(i, 2));
      }
      i += 2;
    } else {
      item += c;
      ++i;
    }
  }
  // The text after the last comma is an item if anything but braces is left.
  if (!item.empty()) bytes.push_back(ItemByte(item));
  return bytes;
}

}  // namespace varnock
