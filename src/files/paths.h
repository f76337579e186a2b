// The paths the program works with: the current, system, per-user and
// temporary folders, the executable's file name, and the parts of a path.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace varnock {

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

}  // namespace varnock
