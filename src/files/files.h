// The Windows file services the bridges and the shell share: owned kernel
// handles, whole-file reads and writes (the temporary files of an assembly,
// the staged tool images), and paths that a Windows function writes into the
// caller's buffer (the current directory, the system directory, a module's
// file name), read whole however long they are.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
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

// A folder (ANSI, as the user would look for it) that a file could not be
// written into, and the system's error code for why.
struct WriteFailure {
  std::string folder;
  DWORD error = 0;
};

// Writes every byte to the open file; false as soon as a write fails or
// stops short.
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

}  // namespace varnock
