// The disassemble command: a byte-set literal becomes 32-bit x86 assembly
// text, one lower-case line per instruction, decoded by the staged library
// "qvbeae.dll" through its entry _Disasm@4.
#pragma once

#include <optional>

#include "literal/literal.h"

namespace varnock {

// Decodes the bytes as 32-bit code: "\r\n", then one line per instruction,
// each ending in "\r\n"; a byte where no instruction begins, or whose
// instruction would run past the end, is a line "db 0xNN" of its own, so
// every byte appears. Branch and call targets count from the first byte
// ({235,254} is "jmp 0x00000000"). An empty ByteSet gives "字节集长度不可为0"
// (ANSI) and touches no file. Otherwise stages "qvbeae.dll" first. nullopt:
// the library could not be bound, the error message has been shown and the
// next call tries again.
std::optional<Text> DisassembleByteSet(const ByteSet& bytes);

// The disassemble command: the text for the assembly box from the text of
// the byte-set box (ANSI both), DisassembleByteSet of the parsed literal.
// nullopt: leave both boxes as they are. A literal that holds no byte is
// told in an "错误" message box and gives nullopt. A literal or a listing too
// large for this process throws std::bad_alloc or std::length_error; the
// window tells it.
CommandResult DisassembleCommand(const Text& literalText);

}  // namespace varnock
