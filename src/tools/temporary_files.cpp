// The temporary files a tool image is written through, and the clean-up of
// those left by processes that were ended while writing.
#include "tools/temporary_files.h"

#include <string_view>

#include "files/processes.h"

namespace varnock {
namespace {

// A temporary file's name is the final one with ".<process id>-<attempt>.tmp".
constexpr std::string_view kSuffix = ".tmp";

}  // namespace

// A write through a temporary file means that a write that fails midway
// never leaves a partial file under the final name, where every later run
// would take it for the tool.
ScopedHandle CreateTemporaryFile(const std::string& path, std::string& temporaryPath) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    temporaryPath = ProcessOwnedName(path + ".", attempt, kSuffix);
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
  ForEachLeftover(
      directory, path.substr(leafStart) + ".", kSuffix, /*directories=*/false,
      [&directory](const std::string& name) { DeleteFileA((directory + name).c_str()); });
}

}  // namespace varnock
