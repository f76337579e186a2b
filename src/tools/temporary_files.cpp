// The temporary files a tool image is written through, and the clean-up of
// those left by processes that were ended while writing.
#include "tools/temporary_files.h"

#include <charconv>
#include <string_view>

#include "files/processes.h"

namespace varnock {
namespace {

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

}  // namespace

// A write through a temporary file means that a write that fails midway
// never leaves a partial file under the final name, where every later run
// would take it for the tool.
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

void RemoveLeftoverTemporaryFiles(const std::string& path) {
  const std::size_t leafStart = path.rfind('\\') + 1;
  const std::string directory = path.substr(0, leafStart);
  const std::string leaf = path.substr(leafStart);
  ScopedSearch search(path + ".*-*.tmp");
  if (!search.found()) return;
  do {
    // The pattern also matches short names and more than the digits; the
    // name itself decides.
    const WIN32_FIND_DATAA& entry = search.entry();
    const DWORD owner = TemporaryFileOwner(entry.cFileName, leaf);
    if (owner != 0 && !(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !ProcessRuns(owner)) {
      DeleteFileA((directory + entry.cFileName).c_str());
    }
  } while (search.Next());
}

}  // namespace varnock
