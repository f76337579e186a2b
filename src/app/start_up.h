// Internal to src/app: the step of the start routine before the window
// opens.
#pragma once

namespace varnock {

// Makes the program directory the process's current directory, for the
// program's whole life (the assembler's temporary files live there).
// False if the system refused.
bool EnterProgramDirectory();

}  // namespace varnock
