// The program's entry: binds the two commands to the shell and starts it.
#include <windows.h>

#include "app/app.h"
#include "asm/assemble.h"
#include "disasm/disassemble.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // The assemble command with its own bounds.
  const auto assemble = [](const varnock::Text& text) { return varnock::AssembleCommand(text); };
  return varnock::RunApplication(instance,
                                 varnock::Commands{assemble, &varnock::DisassembleCommand});
}
