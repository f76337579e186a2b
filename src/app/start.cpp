// The start routine, its steps before the window opens, and the message loop.
#include <utility>

#include "app/app.h"
#include "app/key_handling.h"
#include "app/main_window.h"
#include "app/start_up.h"
#include "files/paths.h"
#include "message/message.h"
#include "message/message_texts.h"

namespace varnock {

bool EnterProgramDirectory() {
  const std::wstring directory = ProgramDirectoryOf(ModuleFileName());
  return !directory.empty() && SetCurrentDirectoryW(directory.c_str()) != 0;
}

int RunApplication(HINSTANCE instance, Commands commands) {
  // The assembler's temporary files go to the current directory, so it must
  // be the program directory for the program's whole life. If the system
  // refuses, the program still runs in whatever directory it was started in.
  EnterProgramDirectory();
  // The utility module's start-up comes next in the program's order. The
  // module holds no program-wide state (neither conversion reads the system
  // version, process facts or encoding constants), so its start-up and its
  // clean-up at exit have nothing to do, and there is no code for them.

  MainWindow window(instance, std::move(commands));
  if (!window.Created()) {
    ShowErrorMessage(messages::kFailedCaption, messages::kWindowNotCreated);
    return 1;
  }
  window.Show();

  // The window posts WM_QUIT when it is destroyed: then no window remains.
  MSG message = {};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (PreDispatchKey(window, message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

}  // namespace varnock
