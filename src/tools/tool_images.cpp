// Staging a tool image into the system directory, and the queries it rests on.
#include "tools/tool_images.h"

#include <windows.h>
// After windows.h, which it builds on.
#include <shlobj.h>

#include <charconv>
#include <cstring>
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
    const DWORD error = GetLastError();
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

// Writes the image to `path` through a temporary file beside it, so that
// the path holds either its old entry or the whole image. With `replace`
// an existing file of that name is replaced; without, an existing entry
// stands. Gives 0, or the system's error code when the image is not there.
DWORD WriteWholeFile(const std::string& path, std::span<const std::uint8_t> image, bool replace) {
  // The code of the call that just failed; never 0, which means success.
  const auto lastError = [] {
    const DWORD error = GetLastError();
    return error != 0 ? error : DWORD{ERROR_WRITE_FAULT};
  };
  std::string temporaryPath;
  ScopedHandle file = CreateTemporaryFile(path, temporaryPath);
  if (!file.valid()) return lastError();
  // Only a folder that takes files can hold leftovers we could remove, so
  // a read-only one costs no directory search on every command.
  RemoveLeftoverTemporaryFiles(path);
  DWORD error = 0;
  if (!WriteAll(file.get(), image) || !FlushFileBuffers(file.get())) error = lastError();
  if (!file.Close() && error == 0) error = lastError();
  if (error == 0 &&
      !MoveFileExA(temporaryPath.c_str(), path.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0)) {
    error = lastError();
  }
  if (error != 0) DeleteFileA(temporaryPath.c_str());
  return error;
}

// A view of a whole file, unmapped when it goes out of scope.
class MappedFile {
 public:
  explicit MappedFile(HANDLE file) {
    ScopedHandle mapping(CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (mapping.valid()) view_ = MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0);
  }
  ~MappedFile() {
    if (view_) UnmapViewOfFile(view_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  const void* view() const { return view_; }

 private:
  void* view_ = nullptr;
};

// True when the file at `path` holds exactly the image. A copy that another
// instance has loaded can still be read.
bool FileHolds(const std::string& path, std::span<const std::uint8_t> image) {
  ScopedHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size;
  if (!file.valid() || !GetFileSizeEx(file.get(), &size) ||
      static_cast<unsigned long long>(size.QuadPart) != image.size()) {
    return false;
  }
  const MappedFile mapped(file.get());
  return mapped.view() && std::memcmp(mapped.view(), image.data(), image.size()) == 0;
}

// The folder part of a path, without its trailing "\", as the user would
// look for it.
std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('\\')); }

}  // namespace

std::string SystemDirectoryPath() {
  return QueryPath<char>(
             [](char* buffer, DWORD size) { return GetSystemDirectoryA(buffer, size); }) +
         "\\";
}

std::string PerUserToolDirectoryPath() {
  // The folder has no longer path than MAX_PATH: SHGetFolderPath says so.
  char folder[MAX_PATH];
  if (FAILED(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder))) {
    return {};
  }
  return std::string(folder) + "\\Varnock\\";
}

bool PathExists(const std::string& path) {
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA(path.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

StagedTool StageToolImage(std::span<const std::uint8_t> image, const std::string& fileName) {
  // An empty image (a caller's empty span, or an empty built file) would
  // leave an empty file that counts as present for good.
  if (image.empty()) return {};
  const std::string systemPath = SystemDirectoryPath() + fileName;
  if (PathExists(systemPath)) return {};
  StagedTool staged;
  const DWORD systemError = WriteWholeFile(systemPath, image, false);
  // The entry may also have come from another instance staging the same tool
  // meanwhile; the move never replaces it.
  if (systemError == 0 || PathExists(systemPath)) return {};
  staged.failures.push_back({FolderOf(systemPath), systemError});

  const std::string userDirectory = PerUserToolDirectoryPath();
  if (userDirectory.empty()) {
    staged.failures.push_back({"%LOCALAPPDATA%\\Varnock", ERROR_PATH_NOT_FOUND});
    return staged;
  }
  // This folder and what is in it are ours alone: a copy that differs from
  // the image (damaged, or an older Varnock's) is replaced.
  const std::string userPath = userDirectory + fileName;
  // A folder that cannot be made is not reported here: the write below
  // fails for the same reason, and that failure is.
  CreateDirectoryA(FolderOf(userDirectory).c_str(), nullptr);
  DWORD userError = 0;
  if (FileHolds(userPath, image) || (userError = WriteWholeFile(userPath, image, true)) == 0) {
    staged.failures.clear();
    staged.perUserPath = userPath;
    return staged;
  }
  staged.failures.push_back({FolderOf(userPath), userError});
  return staged;
}

}  // namespace varnock
