// Internal to src/disasm: the decoding loop and the text it builds, declared
// here so that tests and the benchmark can drive them directly.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "decoder/disasm_record.h"
#include "literal/literal.h"

namespace varnock {

// A copy of the bytes followed by zeros, which is what the library is handed:
// it may read a whole instruction from any position inside the bytes, and
// never reads past the copy.
std::vector<std::uint8_t> PaddedCode(std::span<const std::uint8_t> bytes);

// Decodes the bytes with `entry`, one call per instruction, from their
// PaddedCode copy: the record's EIP points into that copy, so branch targets
// are shown as addresses in it. Returns "\r\n" and one lower-cased line per
// instruction; stops at a result of 0 or less, or once the position reaches
// or passes the end of the bytes.
Text DecodeListing(DisasmEntry entry, std::span<const std::uint8_t> bytes);

// Copies [first, last) to out (which may be first) with ASCII "A"-"Z" turned
// to "a"-"z"; a byte of 0x80 or above starts a two-byte character whose
// second byte is copied as it is. Returns the end of what was written.
char* CopyLowerCaseAscii(const char* first, const char* last, char* out);

}  // namespace varnock
