// Staging a tool image into the system directory, and the queries it rests on.
#include "tools/tool_images.h"

#include <windows.h>

#include <charconv>
#include <string>
#include <string_view>

#include "files/files.h"

namespace varnock {
namespace {

// Creates a file beside `path` that no one else uses: the image is written
// there first, so that a write that fails midway never leaves a partial file
// under the final name, where every later run would take it for the tool.
ScopedHandle CreateTemporaryFile(const std::string& path, std::string& temporaryPath) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    temporaryPath =
        path + "." + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt) + ".tmp";
    ScopedHandle file(CreateFileA(temporaryPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.valid()) return file;
    DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  temporaryPath.clear();
  return ScopedHandle();
}

// Whether the process of that id runs. An id that cannot be opened for
// want of rights belongs to a process that runs (another user's); this
// process itself always runs.
bool ProcessRuns(DWORD processId) {
  if (processId == GetCurrentProcessId()) return true;
  ScopedHandle process(OpenProcess(SYNCHRONIZE, FALSE, processId));
  if (!process.valid()) return GetLastError() != ERROR_INVALID_PARAMETER;
  return WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

// The id of the process that made `name` by CreateTemporaryFile for the
// final file name `leaf` ("<leaf>.<id>-<attempt>.tmp"), or 0 if it is not
// such a name.
DWORD TemporaryFileOwner(std::string_view name, std::string_view leaf) {
  constexpr std::string_view kSuffix = ".tmp";
  if (!name.starts_with(leaf) || !name.ends_with(kSuffix)) return 0;
  name = name.substr(leaf.size(), name.size() - leaf.size() - kSuffix.size());
  if (!name.starts_with(".")) return 0;
  const char* const end = name.data() + name.size();
  DWORD processId = 0;
  const auto [dash, idError] = std::from_chars(name.data() + 1, end, processId);
  if (idError != std::errc() || dash == end || *dash != '-') return 0;
  unsigned attempt = 0;
  const auto [last, attemptError] = std::from_chars(dash + 1, end, attempt);
  if (attemptError != std::errc() || last != end) return 0;
  return processId;
}

// Removes the temporary files for `path` that processes left when they were
// ended in the middle of a write; those of a process that still runs may be
// in use and stay.
void RemoveLeftoverTemporaryFiles(const std::string& path) {
  const std::size_t leafStart = path.rfind('\\') + 1;
  const std::string directory = path.substr(0, leafStart);
  const std::string leaf = path.substr(leafStart);
  WIN32_FIND_DATAA entry;
  HANDLE search = FindFirstFileA((path + ".*-*.tmp").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    // The pattern also matches short names and more than the digits; the
    // name itself decides.
    const DWORD owner = TemporaryFileOwner(entry.cFileName, leaf);
    if (owner != 0 && !(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !ProcessRuns(owner)) {
      DeleteFileA((directory + entry.cFileName).c_str());
    }
  } while (FindNextFileA(search, &entry));
  FindClose(search);
}

}  // namespace

std::string SystemDirectoryPath() {
  return QueryPath<char>(
             [](char* buffer, DWORD size) { return GetSystemDirectoryA(buffer, size); }) +
         "\\";
}

bool PathExists(const std::string& path) {
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA(path.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

void StageToolImage(std::span<const std::uint8_t> image, const std::string& fileName) {
  // An empty image (a caller's empty span, or an empty built file) would
  // leave an empty file that counts as present for good.
  if (image.empty()) return;
  const std::string path = SystemDirectoryPath() + fileName;
  if (PathExists(path)) return;
  RemoveLeftoverTemporaryFiles(path);

  std::string temporaryPath;
  ScopedHandle file = CreateTemporaryFile(path, temporaryPath);
  if (!file.valid()) return;
  bool written = WriteAll(file.get(), image) && FlushFileBuffers(file.get());
  written = file.Close() && written;
  // Without MOVEFILE_REPLACE_EXISTING the move never replaces an entry that
  // appeared meanwhile (another instance staging the same tool); that
  // entry stands and this copy is dropped.
  if (!written || !MoveFileExA(temporaryPath.c_str(), path.c_str(), 0)) {
    DeleteFileA(temporaryPath.c_str());
  }
}

}  // namespace varnock
