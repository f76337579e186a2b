// The program directory: the executable's file name, its directory, and entering it.
#include "app/start_up.h"
#include "files/files.h"

namespace varnock {

std::wstring ModuleFileName() {
  // A null module handle makes GetModuleFileNameW give the path of the running executable.
  return QueryPath<wchar_t>(
      [](wchar_t* buffer, DWORD size) { return GetModuleFileNameW(nullptr, buffer, size); });
}

std::wstring ProgramDirectoryOf(std::wstring_view moduleFileName) {
  const size_t cut = moduleFileName.rfind(L'\\');
  // A name with no backslash gives an empty directory, which EnterProgramDirectory reports as a
  // failure.
  if (cut == std::wstring_view::npos) return {};
  // A file in a drive root keeps the backslash: "C:\a.exe" gives "C:\", since "C:" alone would
  // mean that drive's current directory.
  if (cut > 0 && moduleFileName[cut - 1] == L':') {
    return std::wstring(moduleFileName.substr(0, cut + 1));
  }
  return std::wstring(moduleFileName.substr(0, cut));
}

bool EnterProgramDirectory() {
  const std::wstring directory = ProgramDirectoryOf(ModuleFileName());
  return !directory.empty() && SetCurrentDirectoryW(directory.c_str()) != 0;
}

}  // namespace varnock
