// Owned kernel handles: a handle, or a search of a folder's entries, closed
// when its owner goes out of scope.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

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

}  // namespace varnock
