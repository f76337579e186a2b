// Whole-file reads and writes: the temporary files of an assembly, the
// staged tool images, and the folders that could not take one.
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace varnock {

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

}  // namespace varnock
