// A process that assembles a source that never ends, for the test that kills
// a process in the middle of an assembly: it works in its current directory
// and temporary directory as the program would, and never shows a box.
#include "asm/assemble.h"
#include "message/message.h"

int main() {
  varnock::MessageRecorder recorder;
  varnock::AssembleText(
      "%rep 1000000\r\n%rep 1000000\r\n%rep 1000000\r\n%assign i 0\r\n"
      "%endrep\r\n%endrep\r\n%endrep\r\n");
  return 0;
}
