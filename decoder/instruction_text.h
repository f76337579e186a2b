// Internal to decoder: the text of one decoded instruction in the conventions
// of the decoding library's callers: MASM syntax with 0x-prefixed, upper-case
// hexadecimal numerals, as BeaEngine 4.1 (revision 172) writes it with its
// PrefixedNumeral option; the correct text where that revision is wrong.
#pragma once

#include <Zydis/Zydis.h>

#include <cstddef>
#include <cstdint>

namespace varnock {

// Asks the processor to fetch what WriteInstructionText will read of its
// tables for `instruction` (its name), so that the memory latency overlaps
// other work; does nothing else.
void PrefetchInstructionText(const ZydisDecodedInstruction& instruction);

// Writes the zero-terminated text of `instruction` (its visible `operands`)
// into `buffer`, cut to 63 characters where it is longer; what follows the
// terminator is unspecified, but the same for the same instruction. Branch
// targets are computed from `runtimeAddress`, the address of the
// instruction's first byte.
void WriteInstructionText(const ZydisDecodedInstruction& instruction,
                          const ZydisDecodedOperand* operands, std::uint64_t runtimeAddress,
                          char (&buffer)[64]);

}  // namespace varnock
