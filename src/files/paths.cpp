// The path queries: the folders the program works in, the running
// executable's file name, and the parts of a path.
#include <windows.h>
// After windows.h, which it builds on.
#include <shlobj.h>

#include "files/handles.h"
#include "files/paths.h"

namespace varnock {
namespace {

// The folder with one trailing "\\": a root such as "C:\\" has it already.
std::string WithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

}  // namespace

std::string WorkDirectoryPath() {
  return WithSeparator(
      QueryPath<char>([](char* buffer, DWORD size) { return GetCurrentDirectoryA(size, buffer); }));
}

std::string SystemDirectoryPath() {
  return QueryPath<char>(
             [](char* buffer, DWORD size) { return GetSystemDirectoryA(buffer, size); }) +
         "\\";
}

std::string PerUserToolDirectoryPath() {
  // The environment names the folder on every Windows since Vista, and asking
  // it is cheap; the shell, which knows it on older ones too, is slow to ask
  // under Wine, and staging asks on every command.
  std::string folder = QueryPath<char>([](char* buffer, DWORD size) {
    return GetEnvironmentVariableA("LOCALAPPDATA", buffer, size);
  });
  if (folder.empty()) {
    // The folder has no longer path than MAX_PATH: SHGetFolderPath says so.
    char shellFolder[MAX_PATH];
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT,
                                shellFolder))) {
      return {};
    }
    folder = shellFolder;
  }
  return WithSeparator(folder) + "Varnock\\";
}

std::string TemporaryDirectoryPath() {
  return WithSeparator(
      QueryPath<char>([](char* buffer, DWORD size) { return GetTempPathA(size, buffer); }));
}

std::wstring ModuleFileName() {
  return QueryPath<wchar_t>(
      [](wchar_t* buffer, DWORD size) { return GetModuleFileNameW(nullptr, buffer, size); });
}

std::wstring ProgramDirectoryOf(std::wstring_view moduleFileName) {
  const size_t cut = moduleFileName.rfind(L'\\');
  if (cut == std::wstring_view::npos) return {};
  if (cut > 0 && moduleFileName[cut - 1] == L':') {
    return std::wstring(moduleFileName.substr(0, cut + 1));
  }
  return std::wstring(moduleFileName.substr(0, cut));
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('\\')); }

bool PathExists(const std::string& path) {
  // The attributes answer without a directory search, which reads the whole
  // directory; the search is only the fallback below.
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
  // An entry the system will not describe (one in use, say) is still there
  // when a search finds it.
  return ScopedSearch(path).found();
}

}  // namespace varnock
