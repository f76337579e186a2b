// The Windows file services the bridges and the shell share: owned kernel
// handles, whole-file reads and writes (the temporary files of an assembly,
// the staged tool images), the paths the program works with (the current,
// system, per-user and temporary folders, the executable's file name), and
// the processes it starts or asks about.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varnock {

// Ownership of a kernel handle: closed when the owner goes out of scope, or
// earlier by Close() where the order of closing matters.
class ScopedHandle {
 public:
  ScopedHandle() = default;
  explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
  ~ScopedHandle() { Close(); }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ScopedHandle(ScopedHandle&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  // Closes the handle held so far and takes over the other's.
  ScopedHandle& operator=(ScopedHandle&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }

  // Null and INVALID_HANDLE_VALUE both mean "no handle": APIs differ in
  // which one they give on failure.
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  HANDLE* receive() {
    Close();
    return &handle_;
  }
  // False when closing failed, which for a written file can mean that the
  // last of its data did not reach the disk.
  bool Close() {
    const bool closed = !valid() || CloseHandle(handle_) != 0;
    handle_ = nullptr;
    return closed;
  }

 private:
  HANDLE handle_ = nullptr;
};

// A search of a folder's entries (FindFirstFile), closed when the owner goes
// out of scope.
class ScopedSearch {
 public:
  // Searches for the entries that match `pattern` (ANSI, wildcards in its
  // last part); the first one, if any, is entry().
  explicit ScopedSearch(const std::string& pattern)
      : handle_(FindFirstFileA(pattern.c_str(), &entry_)) {}
  ~ScopedSearch() {
    if (found()) FindClose(handle_);
  }
  ScopedSearch(const ScopedSearch&) = delete;
  ScopedSearch& operator=(const ScopedSearch&) = delete;

  // False when nothing matched, or the search failed (GetLastError says why).
  bool found() const { return handle_ != INVALID_HANDLE_VALUE; }
  // The entry the search stands on; only while found() holds.
  const WIN32_FIND_DATAA& entry() const { return entry_; }
  // Moves to the next entry; false when there is none.
  bool Next() { return FindNextFileA(handle_, &entry_) != 0; }

 private:
  WIN32_FIND_DATAA entry_;
  HANDLE handle_;
};

// A folder (ANSI, as the user would look for it) that a file could not be
// written into, and the system's error code for why.
struct WriteFailure {
  std::string folder;
  DWORD error = 0;
};

// Writes every byte to the open file; false as soon as a write fails or
// stops short, with the reason for GetLastError (ERROR_WRITE_FAULT for a
// write that took nothing).
bool WriteAll(HANDLE file, std::span<const std::uint8_t> bytes);

// The whole content of the file at `path` (ANSI); empty if it is missing,
// empty, larger than a vector of this process can hold, or cannot be read to
// its end.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);

// The path that `query(buffer, size)` writes into a buffer of `size`
// characters; empty if the query fails. The query returns the length it
// wrote, without the terminator, or 0 on failure; for a buffer too small it
// returns either the size it needs, terminator included (GetCurrentDirectory,
// GetSystemDirectory), or `size` after writing a cut path (GetModuleFileName).
// Either way the buffer grows and the query runs again.
template <typename Char, typename Query>
std::basic_string<Char> QueryPath(Query query) {
  // 32767 characters and the terminator: the longest path Windows has.
  constexpr std::size_t kLongestPath = 32768;
  std::basic_string<Char> path(MAX_PATH, Char{});
  while (true) {
    const std::size_t size = path.size();
    const auto answer = static_cast<std::size_t>(query(path.data(), static_cast<DWORD>(size)));
    if (answer == 0) return {};
    if (answer < size) {
      path.resize(answer);
      return path;
    }
    if (size >= kLongestPath) return {};
    path.resize(std::min(kLongestPath, answer > size ? answer : 2 * size));
  }
}

// Paths are ANSI text (code page 936), the program's Text, except the
// executable's own file name, which is read whole in UTF-16. Each folder is
// queried anew on every call and given with a trailing "\".

// The work directory: the process's current directory, which the program
// keeps at the program directory, so an assembly's files lie there; empty if
// the query fails.
std::string WorkDirectoryPath();

// The Windows system directory as the system reports it.
std::string SystemDirectoryPath();

// The folder of this user's own copies of the tools,
// "%LOCALAPPDATA%\Varnock\"; empty if the system names no such folder. It
// is not created here.
std::string PerUserToolDirectoryPath();

// The user's temporary directory (TMP, TEMP, ...); empty if the query fails.
std::string TemporaryDirectoryPath();

// The full file name of the running executable, however long it is.
std::wstring ModuleFileName();

// The directory part of a module file name: everything before the last "\".
// A drive root keeps its "\" ("C:\"), since "C:" alone names the drive's
// current directory rather than its root.
std::wstring ProgramDirectoryOf(std::wstring_view moduleFileName);

// The folder part of a path, without its trailing "\", as the user would
// look for it.
std::string FolderOf(const std::string& path);

// True when a file or directory of that path exists; its content is not
// looked at.
bool PathExists(const std::string& path);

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
// that a read of its console or of standard input fails at once. Everything it prints on standard
// output and standard error goes to `output`, piece by piece as it is read. `application` is the
// executable to start, or null to let the system find the command line's
// first word by its search order.
//
// Returns once the child has ended, or has been stopped by `bounds`; no wait
// in between lasts longer than a few milliseconds, so a bound acts whatever
// the child does. The child runs in a job that ends it when this process
// ends, however this process ends (where the system lets the child into a
// job: Windows 8 and later, or a process that is in no job itself).
// While it waits, the thread's windows are repainted when the system asks;
// no other message is taken from the queue, so no input reaches them
// (messages that other threads send are answered, as in any wait that
// takes messages).
HiddenChildRun RunHiddenChild(const char* application, std::string commandLine,
                              const std::string& directory,
                              const std::function<void(std::string_view)>& output,
                              const ChildBounds& bounds = {});

// Whether the process of that id runs. An id that cannot be opened for
// want of rights belongs to a process that runs (another user's); this
// process itself always runs.
bool ProcessRuns(DWORD processId);

}  // namespace varnock
