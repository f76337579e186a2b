// The program as it ships, but with a time bound of 5 seconds on the
// assembler: the end-to-end test runs a source that never ends through the
// real window without waiting the program's own 30 seconds.
#include <windows.h>

#include "app/app.h"
#include "asm/assemble.h"
#include "disasm/disassemble.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  const auto assemble = [](const varnock::Text& text) { return varnock::AssembleCommand(text, 5); };
  return varnock::RunApplication(instance,
                                 varnock::Commands{assemble, &varnock::DisassembleCommand});
}
