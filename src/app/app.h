// The application shell: the start routine, the main window with its six
// controls, the window's key handling and the binding of the two buttons to
// the two commands. It converts nothing itself: the commands are handed in by
// the program's entry, so the shell knows nothing of the assembler or the
// decoding library.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>

#include "literal/literal.h"

namespace varnock {

// The two conversions behind the buttons, and the program's one way with
// errors: a command returns its result (the text for its target box, the
// empty text or nullopt after a failure) and has told the user why in a
// message box before it returns. Its one exception is a text or a result
// too large for this process (std::bad_alloc, std::length_error), which the
// window tells, once for both commands, as it tells the rest (a text its
// box refuses, any other exception), leaving both boxes as they are.
// Nothing fails without a word.
struct Commands {
  // Assembly text to the literal that replaces the byte-set box.
  std::function<CommandResult(const Text&)> assemble;
  // Literal to the assembly text that replaces the assembly box.
  std::function<CommandResult(const Text&)> disassemble;
};

// The sample program the assembly box starts with: 91 bytes, seven lines, no
// line break after the last.
inline constexpr char kSampleProgram[] =
    "push 10\r\nmov ecx,401000\r\nmov ecx,[ecx+10]\r\nmov ecx,[ecx+28]\r\n"
    "mov eax,401000\r\ncall eax\r\nretn";

// The start routine: enters the program directory, opens the main window and
// runs the message loop until no window of the program remains. Returns the
// process exit code.
int RunApplication(HINSTANCE instance, Commands commands);

}  // namespace varnock
