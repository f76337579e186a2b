// Paths that a Windows function writes into the caller's buffer (the current
// directory, the system directory, a module's file name), read whole however
// long they are.
#pragma once

#include <windows.h>

#include <algorithm>
#include <string>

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

}  // namespace varnock
