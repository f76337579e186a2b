// Internal to src/disasm: the decoding loop and the text it builds, declared
// here so that tests and the benchmark can drive them directly.
#pragma once

#include <cstdint>
#include <span>

#include "decoder/disasm_record.h"
#include "literal/literal.h"

namespace varnock {

// The address at which the listing decodes the first byte: 2^32. Targets in
// 32-bit code wrap to 32 bits, so they read as offsets from the first byte,
// while the record's VirtualAddr is never 0, which would make the library
// count from the bytes' address in memory instead.
constexpr std::uint64_t kFirstByteAddress = std::uint64_t{1} << 32;

// Decodes the bytes with `entry`, one call per instruction, and returns "\r\n"
// followed by one lower-cased line per item, each ending in "\r\n". An item is
// an instruction that lies wholly inside the bytes, or, where none begins (the
// entry returns 0 or -1, or a length past the end), the one byte there as
// "db 0xNN"; decoding then goes on at the next byte, so every byte appears.
// The entry is handed a copy of the bytes followed by zeros, each call's
// SecurityBlock limited to the bytes left, and VirtualAddr kFirstByteAddress
// plus the item's offset.
Text DecodeListing(DisasmEntry entry, std::span<const std::uint8_t> bytes);

}  // namespace varnock
