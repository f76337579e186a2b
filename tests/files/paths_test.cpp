// The path queries: QueryPath against queries that answer as the two kinds
// of Windows path functions do when the buffer is too small, the folders
// against what the system says, and the program directory of a module name.
#include "files/paths.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>

namespace varnock {
namespace {

enum class TooSmall { kAsksForTheSize, kCutsThePath };

// Writes `path` as GetCurrentDirectoryA (kAsksForTheSize) or
// GetModuleFileNameA (kCutsThePath) would; an empty path fails.
struct ScriptedQuery {
  std::string path;
  TooSmall tooSmall;

  DWORD operator()(char* buffer, DWORD size) const {
    if (path.empty()) return 0;
    if (path.size() < size) {
      std::copy(path.begin(), path.end(), buffer);
      buffer[path.size()] = '\0';
      return static_cast<DWORD>(path.size());
    }
    if (tooSmall == TooSmall::kAsksForTheSize) return static_cast<DWORD>(path.size() + 1);
    std::copy(path.begin(), path.begin() + size - 1, buffer);
    buffer[size - 1] = '\0';
    return size;
  }
};

TEST(QueryPath, ReadsThePathWholeWhicheverWayTheQueryAnswersAShortBuffer) {
  struct Case {
    std::size_t length;
    bool whole;  // false: the query fails, or the path is longer than Windows allows
  } const cases[] = {
      {0, false}, {3, true}, {259, true}, {260, true}, {1000, true}, {32767, true}, {40000, false},
  };
  for (const TooSmall tooSmall : {TooSmall::kAsksForTheSize, TooSmall::kCutsThePath}) {
    for (const Case& c : cases) {
      std::string path(c.length, 'd');
      if (!path.empty()) path.back() = 'e';  // shows a cut at the end
      SCOPED_TRACE(testing::Message()
                   << "length " << c.length << ", cuts " << (tooSmall == TooSmall::kCutsThePath));
      EXPECT_EQ(QueryPath<char>(ScriptedQuery{path, tooSmall}), c.whole ? path : "");
    }
  }
}

TEST(ProgramDirectoryOf, IsTheModuleNameCutAtTheLastBackslash) {
  const struct {
    const wchar_t* moduleFileName;
    const wchar_t* directory;
  } cases[] = {
      {L"C:\\Program Files\\Varnock\\varnock.exe", L"C:\\Program Files\\Varnock"},
      {L"Z:\\a.b\\c\\varnock.exe", L"Z:\\a.b\\c"},
      // A root keeps its backslash: "C:" alone is the drive's current directory.
      {L"C:\\varnock.exe", L"C:\\"},
      {L"\\\\?\\C:\\varnock.exe", L"\\\\?\\C:\\"},
      {L"\\\\server\\share\\varnock.exe", L"\\\\server\\share"},
      {L"varnock.exe", L""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProgramDirectoryOf(c.moduleFileName), c.directory) << c.moduleFileName;
  }
}

TEST(Folders, AreWhatTheSystemSaysWithOneTrailingBackslash) {
  char system[MAX_PATH];
  const UINT systemLength = GetSystemDirectoryA(system, MAX_PATH);
  ASSERT_GT(systemLength, 0u);
  EXPECT_EQ(SystemDirectoryPath(), std::string(system, systemLength) + "\\");

  char temporary[MAX_PATH];
  const DWORD temporaryLength = GetTempPathA(MAX_PATH, temporary);
  ASSERT_GT(temporaryLength, 0u);
  EXPECT_EQ(TemporaryDirectoryPath(), std::string(temporary, temporaryLength));

  // The current directory, whether or not it is a root (which the system
  // gives with its backslash already).
  char saved[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryA(MAX_PATH, saved), 0u);
  const std::string systemFolder(system, systemLength);
  for (const std::string& folder : {systemFolder, systemFolder.substr(0, 3)}) {
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str())) << folder;
    EXPECT_EQ(WorkDirectoryPath(), folder.back() == '\\' ? folder : folder + "\\");
  }
  SetCurrentDirectoryA(saved);
}

TEST(ModuleFileName, IsThisExecutablesFullName) {
  const std::wstring module = ModuleFileName();
  ASSERT_GT(module.size(), 14u);
  EXPECT_EQ(module.substr(module.size() - 14), L"files_test.exe");
  EXPECT_EQ(module.find(L':'), 1u);
}

}  // namespace
}  // namespace varnock
