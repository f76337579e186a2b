// The assemble command: 32-bit x86 assembly text to machine code, through
// the NASM executable that the tool images stage, run as a hidden child
// process in the work directory.
#pragma once

#include <cstddef>

#include "literal/literal.h"

namespace varnock {

// The bounds of one run of the assembler. A person can type, in a minute, a
// source that would keep NASM busy for hours or have it write gigabytes;
// the command stops it instead, and says which bound it passed.
//
// The longest NASM may run; the command, and the window with it, waits no
// longer.
inline constexpr unsigned kAssemblyTimeLimitSeconds = 30;
// The most machine code a run may give: 1 MiB, whose literal is some 4 MB
// of text, more than an edit box lays out in reasonable time and more than
// any inline code. NASM is stopped as soon as its output file passes it.
inline constexpr std::size_t kMachineCodeLimitBytes = std::size_t{1} << 20;
// The most memory NASM may take, where the system can hold it to that:
// far more than any source a person types needs.
inline constexpr std::size_t kAssemblerMemoryLimitBytes = std::size_t{1} << 30;

// Assembles `text` (ANSI, lines separated by "\r\n", ending at its first
// NUL if it holds one) in 32-bit mode and returns the machine code; empty on
// any failure, after telling the user why in a "出错" message box (the
// assembler's own messages, with line numbers of `text`, when it rejects the
// source or passes a bound). An empty or instruction-free text gives an
// empty ByteSet without a message. `timeLimitSeconds` is the time bound:
// the tests give a shorter one.
ByteSet AssembleText(const Text& text, unsigned timeLimitSeconds = kAssemblyTimeLimitSeconds);

// The assemble command: the byte-set literal of AssembleText(text) for the
// byte-set box, the empty text after any failure; never nullopt. A text or
// a result too large for this process throws std::bad_alloc or
// std::length_error, as the literal's conversions do; the window tells it.
CommandResult AssembleCommand(const Text& assemblyText,
                              unsigned timeLimitSeconds = kAssemblyTimeLimitSeconds);

}  // namespace varnock
