// The decoding loop over a zero-padded copy of the bytes, and the lines it writes.
#include "disasm/listing.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace varnock {
namespace {

// 15: the longest x86 instruction. The zeros after the copy of the bytes are
// as many, so a library that reads ahead of the SecurityBlock it is given
// still reads only memory that the listing handed it.
constexpr std::size_t kLongestInstruction = 15;

// Appends the record's text, up to its first NUL or the whole field, with
// ASCII "A"-"Z" lowered; the second byte of a two-byte character is copied
// as it is, even where it falls in "A"-"Z".
void AppendLowered(Text& listing, const char (&text)[sizeof(DisasmRecord::CompleteInstr)]) {
  for (std::size_t i = 0; i < std::size(text) && text[i] != '\0'; ++i) {
    const char c = text[i];
    if (CharacterSize(c) == 2) {
      listing += c;
      if (i + 1 < std::size(text) && text[i + 1] != '\0') listing += text[++i];
    } else {
      listing += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
  }
}

// A byte where no instruction begins, in NASM's syntax: "db 0x0f".
void AppendByte(Text& listing, std::uint8_t byte) {
  constexpr char kDigits[] = "0123456789abcdef";
  listing += "db 0x";
  listing += kDigits[byte >> 4];
  listing += kDigits[byte & 0xF];
}

}  // namespace

Text DecodeListing(DisasmEntry entry, std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> code(bytes.begin(), bytes.end());
  code.resize(code.size() + kLongestInstruction, 0);
  Text listing = "\r\n";
  DisasmRecord record{};
  record.Options = kPrefixedNumeral;
  std::size_t position = 0;
  while (position < bytes.size()) {
    const std::size_t left = bytes.size() - position;
    record.EIP = reinterpret_cast<std::uintptr_t>(code.data() + position);
    record.VirtualAddr = kFirstByteAddress + position;
    record.SecurityBlock = static_cast<std::uint32_t>(std::min(left, kLongestInstruction));
    const std::int32_t length = entry(&record);
    if (length > 0 && static_cast<std::size_t>(length) <= left) {
      AppendLowered(listing, record.CompleteInstr);
      position += static_cast<std::size_t>(length);
    } else {
      AppendByte(listing, bytes[position]);
      position += 1;
    }
    listing += "\r\n";
  }
  return listing;
}

}  // namespace varnock
