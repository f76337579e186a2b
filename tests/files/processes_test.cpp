// RunHiddenChild with the system's own command interpreter as the child:
// its output, its exit code, its working directory, and a child that cannot
// be started.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "files/files.h"

namespace varnock {
namespace {

struct Ran {
  HiddenChildRun run;
  std::string output;
};

Ran RunChild(const char* application, const std::string& commandLine,
             const std::string& directory) {
  Ran ran;
  ran.run = RunHiddenChild(application, commandLine, directory,
                           [&ran](std::string_view piece) { ran.output += piece; });
  return ran;
}

TEST(RunHiddenChild, GivesWhatTheChildPrintedAndItsExitCode) {
  const std::string system = SystemDirectoryPath();
  const struct {
    std::string commandLine;
    std::string directory;
    std::string output;  // what the output holds
    DWORD exitCode;
  } cases[] = {
      {"cmd.exe /c echo hello", "", "hello", 0},
      {"cmd.exe /c exit 3", "", "", 3},
      // Run in the directory it is given: cd prints it.
      {"cmd.exe /c cd", system, FolderOf(system), 0},
      // More than a pipe holds: the output is drained while the child runs,
      // or the child would never end.
      {"cmd.exe /c for /l %i in (1,1,2000) do @echo line %i", "", "line 2000", 0},
  };
  for (const auto& c : cases) {
    const Ran ran = RunChild(nullptr, c.commandLine, c.directory);
    EXPECT_EQ(ran.run.outcome, HiddenChildRun::Outcome::kEnded) << c.commandLine;
    EXPECT_EQ(ran.run.exitCode, c.exitCode) << c.commandLine;
    EXPECT_NE(ran.output.find(c.output), std::string::npos) << c.commandLine << ": " << ran.output;
  }
}

TEST(RunHiddenChild, SaysWhyAChildDidNotStart) {
  const Ran byName = RunChild(nullptr, "varnock-no-such-program.exe", "");
  EXPECT_EQ(byName.run.outcome, HiddenChildRun::Outcome::kNotStarted);
  EXPECT_EQ(byName.run.error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  const std::string missing = SystemDirectoryPath() + "varnock-no-such-program.exe";
  const Ran byPath = RunChild(missing.c_str(), "varnock-no-such-program.exe", "");
  EXPECT_EQ(byPath.run.outcome, HiddenChildRun::Outcome::kNotStarted);
  EXPECT_EQ(byPath.run.error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(byPath.output.empty());
}

}  // namespace
}  // namespace varnock
