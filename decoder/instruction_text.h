// Internal to decoder: the text of one decoded instruction in the conventions
// of the decoding library's callers: MASM syntax with 0x-prefixed, upper-case
// hexadecimal numerals, as BeaEngine 4.1 (revision 172) writes it with its
// PrefixedNumeral option; the correct text where that revision is wrong.
//
// The text is made in two steps, both by the tables (text_tables.h):
// ChooseText takes the mnemonic table's row for the encoding, which names the
// instruction and chooses its operand list; WriteText writes the name and
// that list, each operand by its kind, in the keywords and digits the other
// tables give its encoding.
#pragma once

#include <Zydis/Zydis.h>

#include <cstddef>
#include <cstdint>

#include "decoder/text_tables.h"

namespace varnock {

// One operand of the text's list.
struct ListedOperand {
  enum class Kind : std::uint8_t {
    kDecoded,   // one of Zydis's operands
    kStackTop,  // st(0), which Zydis leaves out: "fld st(0), st(3)"
    kRmOnly,    // the ModRM.rm operand alone, a general register or memory of
                // the operand size: "nop eax", "hint_nop dword ptr [eax]"
  };
  static constexpr std::uint8_t kNone = 0xFF;

  Kind kind;
  std::uint8_t index;  // in Zydis's operands; kRmOnly: the memory operand's, or kNone
};

// The name and operand list of an instruction's text, as the mnemonic table
// chose them.
struct TextChoice {
  static constexpr std::size_t kMostOperands = ZYDIS_MAX_OPERAND_COUNT_VISIBLE + 1;

  text::Map map;                          // the map of the encoding, never kAny
  const text::MnemonicRule* rule;         // the mnemonic table's row, or nullptr
  const ZydisDecodedOperand* decoded;     // Zydis's visible operands
  ListedOperand operands[kMostOperands];  // the text's, first `count` of them
  std::size_t count;
};

// The rows of the tables that made a text, for the test that every row has
// a case.
struct AppliedRows {
  static constexpr std::size_t kMost = 32;
  const void* rows[kMost];
  std::size_t count = 0;

  void Add(const void* row) {
    if (row != nullptr && count < kMost) {
      rows[count++] = row;
    }
  }
};

// The name and operand list of `instruction`, from its visible `operands`
// (which the choice points to).
TextChoice ChooseText(const ZydisDecodedInstruction& instruction,
                      const ZydisDecodedOperand* operands);

// Writes the zero-terminated text of `instruction` as `choice` lists it into
// `buffer`, cut to 63 characters where it is longer; writes nothing past the
// terminator. Branch targets are computed from `runtimeAddress`, the address
// of the instruction's first byte. Adds the rows it applies to `rows`, if
// given.
void WriteText(const ZydisDecodedInstruction& instruction, const TextChoice& choice,
               std::uint64_t runtimeAddress, char (&buffer)[64], AppliedRows* rows = nullptr);

// ChooseText, then WriteText.
void WriteInstructionText(const ZydisDecodedInstruction& instruction,
                          const ZydisDecodedOperand* operands, std::uint64_t runtimeAddress,
                          char (&buffer)[64]);

}  // namespace varnock
