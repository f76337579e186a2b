// The start-up steps that can run inside a test: entering the program
// directory.
#include "app/start_up.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "files/paths.h"

namespace varnock {
namespace {

TEST(ProgramDirectory, BecomesTheCurrentDirectory) {
  const std::wstring module = ModuleFileName();
  ASSERT_GT(module.size(), 12u);
  EXPECT_EQ(module.substr(module.size() - 12), L"app_test.exe");

  wchar_t elsewhere[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryW(elsewhere, MAX_PATH), 0u);
  ASSERT_TRUE(SetCurrentDirectoryW(elsewhere));

  ASSERT_TRUE(EnterProgramDirectory());
  wchar_t current[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, current);
  EXPECT_EQ(std::wstring(current), ProgramDirectoryOf(module));
}

}  // namespace
}  // namespace varnock
