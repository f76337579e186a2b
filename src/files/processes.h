// The processes the program starts (a hidden console child, held to its
// bounds, whose output is read as it comes) or asks about, and the names
// that carry a process's id.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

namespace varnock {

// What ends a hidden child before it ends by itself. While it runs, the
// child is looked at every few milliseconds, and each time it is checked
// against these; a child that passes one is stopped (TerminateProcess) at
// once.
struct ChildBounds {
  // The longest the child may run, from its start.
  DWORD milliseconds = INFINITE;
  // The most memory the child may commit, where the system can hold it to
  // that (a job's process memory limit; 0: no cap). A child that asks for
  // more is refused the memory, as if the machine had no more.
  SIZE_T memoryBytes = 0;
  // Asked each time the child is looked at; true stops it. Null: never.
  std::function<bool()> stop;
};

// How a hidden child process went: it ran and ended, it was stopped by its
// time bound or by ChildBounds::stop, or it never started because the pipe
// for its output or the process could not be created.
struct HiddenChildRun {
  enum class Outcome { kEnded, kTimedOut, kStopped, kNoPipe, kNotStarted };
  Outcome outcome = Outcome::kNotStarted;
  // The system's error code when it did not start.
  DWORD error = 0;
  // The exit code once it ended; STILL_ACTIVE if that could not be read.
  DWORD exitCode = 0;
  // The child's process id, once it started.
  DWORD processId = 0;
};

// Runs `commandLine` as a console process with no console at all
// (DETACHED_PROCESS: with CREATE_NO_WINDOW it would have one without a
// window, which it could read and wait on for ever), in `directory` (the
// current directory when empty), with standard input on the NUL device, so
// that a read of its console or of standard input fails at once. Everything
// it prints on standard output and standard error goes to `output`, piece
// by piece as it is read. `application` is the executable to start, or null
// to let the system find the command line's first word by its search order.
//
// Returns once the child has ended, or has been stopped by `bounds`; no wait
// in between lasts longer than a few milliseconds, so a bound acts whatever
// the child does. The child runs in a job that ends it when this process
// ends, however this process ends (where the system lets the child into a
// job: Windows 8 and later, or a process that is in no job itself); from
// Windows 10 on it is made inside the job, before that put there before its
// first instruction.
// While it waits, the thread's windows are repainted when the system asks;
// no other message is taken from the queue, so no input reaches them
// (messages that other threads send are answered, as in any wait that
// takes messages).
HiddenChildRun RunHiddenChild(const char* application, std::string commandLine,
                              const std::string& directory,
                              const std::function<void(std::string_view)>& output,
                              const ChildBounds& bounds = {});

// Names that carry the id of the process that made them,
// "<prefix><process id>-<attempt><suffix>": instances that run at the same
// time never take the same name, and what a process ended in the middle of
// its work left behind is told apart from what a running one still uses.

// This process's name of that attempt; a caller that finds it taken tries
// the next attempt.
std::string ProcessOwnedName(std::string_view prefix, unsigned attempt,
                             std::string_view suffix = {});

// Calls `remove` with the name of each entry in `folder` (a path with a
// trailing "\") that ProcessOwnedName gave, with that prefix and suffix, to a
// process that no longer runs: only directories when `directories` holds,
// only files otherwise.
void ForEachLeftover(const std::string& folder, std::string_view prefix, std::string_view suffix,
                     bool directories, const std::function<void(const std::string& name)>& remove);

// Whether the process of that id runs. An id that cannot be opened for
// want of rights belongs to a process that runs (another user's); this
// process itself always runs.
bool ProcessRuns(DWORD processId);

}  // namespace varnock
