// The processes the program starts (a hidden console child whose output is
// drained through a pipe) or asks about.
#include "files/files.h"

namespace varnock {

HiddenChildRun RunHiddenChild(const char* application, std::string commandLine,
                              const std::string& directory,
                              const std::function<void(std::string_view)>& output) {
  HiddenChildRun run;
  // Both ends are made inheritable; the read end is then taken back, so
  // that the child inherits only the write end it prints into.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  ScopedHandle readEnd;
  ScopedHandle writeEnd;
  if (!CreatePipe(readEnd.receive(), writeEnd.receive(), &inheritable, 0) ||
      !SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0)) {
    run.outcome = HiddenChildRun::Outcome::kNoPipe;
    run.error = GetLastError();
    return run;
  }

  STARTUPINFOA startup;
  GetStartupInfoA(&startup);
  startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  startup.wShowWindow = SW_HIDE;
  startup.hStdOutput = writeEnd.get();
  startup.hStdError = writeEnd.get();

  PROCESS_INFORMATION child{};
  // CreateProcessA may write into its command line, hence the copy taken.
  const bool started =
      CreateProcessA(application, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                     directory.empty() ? nullptr : directory.c_str(), &startup, &child) != 0;
  if (!started) run.error = GetLastError();
  // From here on the child holds the only write end, so the drain below
  // ends when the child does.
  writeEnd.Close();
  if (!started) return run;
  ScopedHandle process(child.hProcess);
  ScopedHandle thread(child.hThread);

  // Reading fails once every write end is closed.
  char buffer[1024];
  DWORD count = 0;
  while (ReadFile(readEnd.get(), buffer, sizeof buffer, &count, nullptr)) {
    output({buffer, count});
  }
  // The pipe can close a moment before the exit code is there; waiting
  // costs nothing once the child has ended.
  WaitForSingleObject(process.get(), INFINITE);
  if (!GetExitCodeProcess(process.get(), &run.exitCode)) run.exitCode = STILL_ACTIVE;
  run.outcome = HiddenChildRun::Outcome::kEnded;
  return run;
}

bool ProcessRuns(DWORD processId) {
  if (processId == GetCurrentProcessId()) return true;
  ScopedHandle process(OpenProcess(SYNCHRONIZE, FALSE, processId));
  if (!process.valid()) return GetLastError() != ERROR_INVALID_PARAMETER;
  return WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

}  // namespace varnock
