// Internal to src/app: the steps of the start routine before the window
// opens, and the routines run at exit.
#pragma once

namespace varnock {

// Makes the program directory the process's current directory, for the
// program's whole life (the assembler's temporary files live there).
// False if the system refused.
bool EnterProgramDirectory();

// Registers a routine to run when the process exits. The routines run in the
// order of their registration, after WinMain has returned.
void RunAtExit(void (*routine)());

// The utility module's start-up: sets up its program-wide state and registers
// its clean-up with RunAtExit. Nothing in the program reads that state.
void StartUtilityModule();

}  // namespace varnock
