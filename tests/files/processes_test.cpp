// RunHiddenChild with the system's own command interpreter as the child:
// its output, its exit code, its working directory, a child that cannot
// be started, and one stopped at its bounds.
#include "files/processes.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "files/paths.h"

namespace varnock {
namespace {

struct Ran {
  HiddenChildRun run;
  std::string output;
};

Ran RunChild(const char* application, const std::string& commandLine, const std::string& directory,
             const ChildBounds& bounds = {}) {
  Ran ran;
  ran.run = RunHiddenChild(
      application, commandLine, directory, [&ran](std::string_view piece) { ran.output += piece; },
      bounds);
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

// A child that would run without end is stopped at its time bound, or as
// soon as its caller says so, and runs no more afterwards; what it printed
// until then has been read.
TEST(RunHiddenChild, StopsAChildAtItsBounds) {
  // A loop whose step is 0 never ends.
  const std::string silent = "cmd.exe /c for /l %i in (0,0,1) do @rem";
  const std::string printing = "cmd.exe /c for /l %i in (0,0,1) do @echo a line";
  Ran* current = nullptr;
  const struct {
    const char* what;
    std::string commandLine;
    ChildBounds bounds;
    HiddenChildRun::Outcome outcome;
  } cases[] = {
      {"silent, time bound", silent, {500, 0, nullptr}, HiddenChildRun::Outcome::kTimedOut},
      {"printing, time bound", printing, {500, 0, nullptr}, HiddenChildRun::Outcome::kTimedOut},
      {"printing, stopped by its caller",
       printing,
       {INFINITE, 0, [&current] { return current->output.size() > 100000; }},
       HiddenChildRun::Outcome::kStopped},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Ran ran;
    current = &ran;
    ran.run = RunHiddenChild(
        nullptr, c.commandLine, "", [&ran](std::string_view piece) { ran.output += piece; },
        c.bounds);
    EXPECT_EQ(ran.run.outcome, c.outcome);
    ASSERT_NE(ran.run.processId, 0u);
    EXPECT_FALSE(ProcessRuns(ran.run.processId));
    if (c.commandLine == printing) {
      EXPECT_NE(ran.output.find("a line"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace varnock
