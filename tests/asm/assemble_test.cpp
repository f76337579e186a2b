// The bridge runs the real assembler, staged into the test prefix's system
// directory, in a work directory of the test's own. Messages are recorded
// instead of shown.
#include "asm/assemble.h"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it builds on.
#include <tlhelp32.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/app.h"
#include "code_page/code_page.h"
#include "files/handles.h"
#include "files/paths.h"
#include "message/message.h"
#include "tools/tool_images.h"

namespace varnock {
namespace {

using Messages = std::vector<std::pair<std::string, std::string>>;
using Names = std::set<std::string>;
using Lines = std::vector<std::string>;

using namespace std::string_literals;

const char* const kSourceFileFailed = "创建汇编目录文件失败！";
const char* const kStartFailed = "运行NASM编译器失败！请检测目录是否存在nasm.exe程序";

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

Names EntriesOf(const std::string& directory) {
  Names names;
  ScopedSearch search(directory + "\\*");
  if (!search.found()) return names;
  do {
    std::string name = search.entry().cFileName;
    if (name != "." && name != "..") names.insert(name);
  } while (search.Next());
  return names;
}

void RemoveTree(const std::string& directory) {
  for (const std::string& name : EntriesOf(directory)) {
    const std::string path = directory + "\\" + name;
    if (GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY) {
      RemoveTree(path);
    } else {
      DeleteFileA(path.c_str());
    }
  }
  // A child that ran in here holds it as its current directory until the
  // system has finished tearing it down, a moment after it has ended.
  for (int i = 0;
       i < 100 && !RemoveDirectoryA(directory.c_str()) && GetLastError() == ERROR_SHARING_VIOLATION;
       ++i) {
    Sleep(10);
  }
}

// The user's temporary directory, without a trailing "\\".
std::string TemporaryDirectory() {
  char buffer[MAX_PATH];
  const DWORD length = GetTempPathA(MAX_PATH, buffer);
  return std::string(buffer, length > 0 ? length - 1 : 0);
}

// Points the temporary directory (TMP and TEMP) elsewhere while it lives.
class ScopedTemporaryDirectory {
 public:
  explicit ScopedTemporaryDirectory(const std::string& path) {
    for (const char* name : {"TMP", "TEMP"}) {
      char buffer[MAX_PATH];
      const DWORD length = GetEnvironmentVariableA(name, buffer, MAX_PATH);
      saved_.emplace_back(name, length > 0 && length < MAX_PATH
                                    ? std::optional<std::string>(std::string(buffer, length))
                                    : std::nullopt);
      SetEnvironmentVariableA(name, path.c_str());
    }
  }
  ~ScopedTemporaryDirectory() {
    for (const auto& [name, value] : saved_) {
      SetEnvironmentVariableA(name, value ? value->c_str() : nullptr);
    }
  }
  ScopedTemporaryDirectory(const ScopedTemporaryDirectory&) = delete;
  ScopedTemporaryDirectory& operator=(const ScopedTemporaryDirectory&) = delete;

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// The handles this process holds, found by asking after each possible
// handle value: GetProcessHandleCount is not there under every Wine.
DWORD OpenHandleCount() {
  DWORD count = 0;
  DWORD flags;
  for (std::uintptr_t value = 4; value < 0x10000; value += 4) {
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
  }
  return count;
}

// The id of a running process of that executable name that `parent`
// started, or 0 if there is none.
DWORD ChildNamed(DWORD parent, const char* name) {
  ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32 entry;
  entry.dwSize = sizeof entry;
  if (!snapshot.valid() || !Process32First(snapshot.get(), &entry)) return 0;
  do {
    if (entry.th32ParentProcessID == parent && lstrcmpiA(entry.szExeFile, name) == 0) {
      return entry.th32ProcessID;
    }
  } while (Process32Next(snapshot.get(), &entry));
  return 0;
}

// The folder of this test's executable, without a trailing "\\".
std::string TestProgramFolder() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  return FolderOf(std::string(path, length));
}

const char* const kSampleLiteral =
    "{106,10,185,104,30,6,0,139,73,10,139,73,28,184,104,30,6,0,255,208,195}";

// A source NASM would take years over: three nested %rep, each count within
// NASM's limit, around a line that gives no code.
const Text kEndless =
    "%rep 1000000\r\n%rep 1000000\r\n%rep 1000000\r\n%assign i 0\r\n"
    "%endrep\r\n%endrep\r\n%endrep\r\n";

class AssembleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The first run stages this build's assembler, not one an earlier build
    // left in the prefix.
    DeleteFileA(StagedAssembler().c_str());
  }

  void SetUp() override {
    char buffer[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, buffer);
    previous_ = buffer;
    work_ = previous_ + "\\varnock-asm-work";
    RemoveTree(work_);
    ASSERT_TRUE(CreateDirectoryA(work_.c_str(), nullptr));
    ASSERT_TRUE(SetCurrentDirectoryA(work_.c_str()));
  }

  void TearDown() override {
    SetCurrentDirectoryA(previous_.c_str());
    RemoveTree(work_);
  }

  static std::string StagedAssembler() { return SystemDirectoryPath() + "qvnasm.exe"; }

  // The recorded messages' UTF-8 bytes, to compare with the tables' UTF-8
  // literals and lines.
  Messages Recorded() const {
    Messages messages;
    for (const auto& m : recorder_->messages()) {
      messages.emplace_back(std::string(m.caption.begin(), m.caption.end()),
                            std::string(m.text.begin(), m.text.end()));
    }
    return messages;
  }

  std::string previous_;
  std::string work_;
  // Reset by a test that lets the message box show.
  std::optional<MessageRecorder> recorder_{std::in_place};
};

// The lines of a message's text.
Lines LinesOf(const std::string& text) {
  Lines lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

// `count` copies of a line of the user's text.
Text Repeated(const Text& line, int count) {
  Text text;
  for (int i = 0; i < count; ++i) text += line + "\r\n";
  return text;
}

// The character "汉" in GBK, as the edit box holds it, and in UTF-8, as the
// message shows it.
const std::string kHanAnsi = "\xBA\xBA";
const std::string kHanUtf8 = "汉";

std::string RepeatedString(const std::string& piece, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

TEST_F(AssembleTest, GivesTheLiteralOfTheMachineCode) {
  struct Case {
    std::string text;
    const char* literal;
  };
  const Case cases[] = {
      {"", ""},
      {"nop\0\r\nret"s, "{144}"},  // the text ends at its first NUL
      {"nop", "{144}"},
      {"nop\r\nret", "{144,195}"},
      {"mov eax,1", "{184,1,0,0,0}"},  // 32-bit code: no operand-size prefix
      {kSampleProgram, kSampleLiteral},
      {"db '\xBA\xBA\xD7\xD6'", "{186,186,215,214}"},  // '汉字' as the GBK edit box holds it
      {"db 300", "{44}"},  // a warning only: the run succeeds and says nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(AssembleCommand(c.text), c.literal);
    EXPECT_EQ(Recorded(), Messages{});
    EXPECT_EQ(EntriesOf(work_), Names{});
    recorder_->Clear();
  }
}

TEST_F(AssembleTest, ReportsTheAssemblersErrorAtTheUsersLine) {
  EXPECT_EQ(AssembleCommand("nop\r\nfoo bar baz\r\nret"), "");
  const Messages messages = Recorded();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].first, "出错");
  EXPECT_NE(messages[0].second.find("line 2: error: parser: instruction expected"),
            std::string::npos)
      << messages[0].second;
  EXPECT_EQ(messages[0].second.find("nasm.asm"), std::string::npos) << messages[0].second;
  EXPECT_EQ(EntriesOf(work_), Names{});
}

// Through the real pipe and assembler, more than the pipe buffers and the
// message keeps: the bridge goes on draining (a child blocked on a full pipe
// would never end), shows the first messages and counts the rest; a line
// longer than all that is kept shows its beginning. The report's rules
// themselves are tested on their own (assembler_report_test.cpp).
TEST_F(AssembleTest, LongOutputIsDrainedAndShownInPart) {
  struct Case {
    const char* what;
    Text text;
    Lines lines;
  };
  Lines manyErrors = {"汇编失败："};
  for (int line = 1; line <= 20; ++line) {
    manyErrors.push_back("line " + std::to_string(line) + ": error: parser: instruction expected");
  }
  manyErrors.push_back("……（另有 3980 条信息从略）");
  const Case cases[] = {
      {"4000 errors", Repeated("foo bar baz", 4000), manyErrors},
      {"a line longer than what is kept",
       "%error " + RepeatedString(kHanAnsi, 40000),
       {"汇编失败：", "line 1: error: " + RepeatedString(kHanUtf8, 32) + "…"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AssembleCommand(c.text), "");
    const Messages messages = Recorded();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(LinesOf(messages[0].second), c.lines);
    EXPECT_EQ(EntriesOf(work_), Names{});
    recorder_->Clear();
  }
}

// A message about the source file as a whole names no line; it is shown
// without the name of the file, which the user never sees.
TEST_F(AssembleTest, MessagesWithoutALineLeaveOutTheFileName) {
  // A directory in the output file's place cannot be written.
  ASSERT_TRUE(CreateDirectoryA((work_ + "\\nasm").c_str(), nullptr));
  EXPECT_EQ(AssembleCommand("nop"), "");
  const Messages messages = Recorded();
  ASSERT_EQ(messages.size(), 1u);
  const Lines lines = LinesOf(messages[0].second);
  ASSERT_EQ(lines.size(), 2u) << messages[0].second;
  EXPECT_EQ(lines[0], "汇编失败：");
  EXPECT_TRUE(lines[1].starts_with("fatal: unable to open output file")) << lines[1];
  EXPECT_EQ(EntriesOf(work_), Names{"nasm"});
}

// The message box itself, as the user sees it: whatever the assembler
// printed, the box with its button fits on the screen.
TEST_F(AssembleTest, TheErrorBoxFitsOnTheScreen) {
  recorder_.reset();
  const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  struct Case {
    const char* what;
    Text text;
  };
  const Case cases[] = {
      {"60 errors", Repeated("foo bar baz", 60)},
      {"2,000 long errors", Repeated("%error " + RepeatedString(kHanAnsi + "x ", 200), 2000)},
      {"one line longer than what is kept", "%error " + RepeatedString(kHanAnsi, 40000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The box blocks this thread until it is closed: another one finds it,
    // measures it and presses its button.
    std::atomic<bool> done = false;
    std::optional<RECT> seen;
    std::thread watcher([&] {
      for (int i = 0; i < 1200 && !done; ++i) {
        HWND box = FindWindowW(L"#32770", L"出错");
        DWORD owner = 0;
        if (box) GetWindowThreadProcessId(box, &owner);
        if (owner == GetCurrentProcessId() && IsWindowVisible(box)) {
          RECT rect;
          GetWindowRect(box, &rect);
          seen = rect;
          PostMessageW(box, WM_COMMAND, IDOK, 0);
          return;
        }
        Sleep(50);
      }
    });
    EXPECT_EQ(AssembleCommand(c.text), "");
    done = true;
    watcher.join();
    ASSERT_TRUE(seen.has_value()) << "no box was shown";
    EXPECT_GE(seen->left, screen.left);
    EXPECT_GE(seen->top, screen.top);
    EXPECT_LE(seen->right, screen.right);
    EXPECT_LE(seen->bottom, screen.bottom) << "box height " << seen->bottom - seen->top;
  }
}

// A source a person can type in a minute never keeps the command waiting
// longer than its time bound, nor gives more machine code than its output
// bound: the assembler is stopped, the box names the bound and shows what
// the assembler printed until then, and its files go. The next run works.
// The time bound is shorter here than the program's where it is the one
// that acts, the output bound the program's own.
TEST_F(AssembleTest, ARunIsStoppedAtItsBoundsAndTheNextRunWorks) {
  const std::string kTimedOut = "汇编超时：NASM 运行超过 2 秒，已停止。";
  const std::string kTooLarge = "结果太大：机器码超过 1 MB，已停止。";
  struct Case {
    const char* what;
    Text text;
    Lines lines;
    unsigned seconds = 2;
    bool inTemporaryFolder = false;
  };
  const Case cases[] = {
      // No console and nothing on standard input: NASM's own message at
      // once, never the time bound's.
      {"a source that reads the console",
       "%include \"CON\"",
       {"汇编失败：",
        "line 1: error: unable to open include file `CON': No such file or directory"},
       10},
      {"an endless %rep nest", kEndless, {kTimedOut}},
      {"an endless %rep nest in a folder of the run's own", kEndless, {kTimedOut}, 2, true},
      // NASM spends its first minutes on this sizing the output, without
      // writing any: the time bound stops it first.
      {"2 GB of zeros", "times 0x7fffffff db 0", {kTimedOut}},
      {"1 MiB of machine code and one byte more", "times 0x100001 db 0", {kTooLarge}, 30},
      {"2 MiB after a warning",
       "db 300\r\ntimes 0x200000 db 0",
       {kTooLarge, "line 1: warning: byte data exceeds bounds [-w+number-overflow]"},
       30},
      {"a file of more than 1 MiB",
       "incbin \"" + SystemDirectoryPath() + "qvnasm.exe\"",
       {kTooLarge},
       30},
  };
  const Names temporaryBefore = EntriesOf(TemporaryDirectory());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A directory in the source file's place sends the run to the
    // temporary directory.
    if (c.inTemporaryFolder) {
      ASSERT_TRUE(CreateDirectoryA((work_ + "\\nasm.asm").c_str(), nullptr));
    }
    const DWORD start = GetTickCount();
    EXPECT_EQ(AssembleCommand(c.text, c.seconds), "");
    // At most the bound and a moment for NASM to go.
    EXPECT_LT(GetTickCount() - start, c.seconds * 1000 + 5000);
    const Messages messages = Recorded();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, "出错");
    EXPECT_EQ(LinesOf(messages[0].second), c.lines);
    EXPECT_EQ(EntriesOf(work_), c.inTemporaryFolder ? Names{"nasm.asm"} : Names{});
    EXPECT_EQ(EntriesOf(TemporaryDirectory()), temporaryBefore);
    RemoveDirectoryA((work_ + "\\nasm.asm").c_str());
    recorder_->Clear();
  }
  EXPECT_EQ(AssembleCommand(kSampleProgram), kSampleLiteral);
  EXPECT_EQ(Recorded(), Messages{});
}

// The output bound lets exactly 1 MiB through.
TEST_F(AssembleTest, OneMebibyteOfMachineCodeIsWithinTheBound) {
  std::string literal = "{";
  for (int i = 0; i < (1 << 20); ++i) literal += "0,";
  literal.back() = '}';
  EXPECT_EQ(AssembleCommand("times 0x100000 db 0"), literal);
  EXPECT_EQ(Recorded(), Messages{});
  EXPECT_EQ(EntriesOf(work_), Names{});
}

// Killed in the middle of an assembly, a process takes its assembler with
// it. The folder its run had taken in the temporary directory stays behind,
// and the next run removes it, as it does the staging's leftover files.
TEST_F(AssembleTest, AKilledProcessTakesItsAssemblerAlongAndTheNextRunRemovesItsFolder) {
  // A directory in the source file's place sends the runs to the temporary
  // directory, here one of the test's own.
  ASSERT_TRUE(CreateDirectoryA((work_ + "\\nasm.asm").c_str(), nullptr));
  const std::string temporary = work_ + "\\temp";
  ASSERT_TRUE(CreateDirectoryA(temporary.c_str(), nullptr));
  ScopedTemporaryDirectory scopedTemporary(temporary);

  // It inherits the work directory and the environment.
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started = {};
  std::string commandLine = "\"" + TestProgramFolder() + "\\assemble_until_killed.exe\"";
  ASSERT_TRUE(CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &startup, &started));
  ScopedHandle killed(started.hProcess);
  ScopedHandle killedThread(started.hThread);
  DWORD assemblerId = 0;
  for (int i = 0; i < 600 && assemblerId == 0; ++i) {
    assemblerId = ChildNamed(started.dwProcessId, "qvnasm.exe");
    if (assemblerId == 0) Sleep(50);
  }
  ASSERT_NE(assemblerId, 0u) << "the assembler did not start";
  ScopedHandle assembler(OpenProcess(
      SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE, assemblerId));
  ASSERT_TRUE(assembler.valid());
  // The system here makes a child inside a job, so the assembler is in its
  // job from the moment it is listed: there is no moment at which the
  // process could be ended and leave it behind.
  BOOL inJob = FALSE;
  ASSERT_TRUE(IsProcessInJob(assembler.get(), nullptr, &inJob)) << "error " << GetLastError();
  EXPECT_TRUE(inJob) << "the assembler was seen outside its job";
  const std::string folder = "varnock-" + std::to_string(started.dwProcessId) + "-0";
  EXPECT_TRUE(EntriesOf(temporary + "\\" + folder).contains("nasm.asm"));

  ASSERT_TRUE(TerminateProcess(killed.get(), 1));
  ASSERT_EQ(WaitForSingleObject(killed.get(), 10000), WAIT_OBJECT_0);
  const bool assemblerEnded = WaitForSingleObject(assembler.get(), 10000) == WAIT_OBJECT_0;
  EXPECT_TRUE(assemblerEnded) << "the assembler outlived the process that ran it";
  if (!assemblerEnded) TerminateProcess(assembler.get(), 1);
  EXPECT_EQ(EntriesOf(temporary), Names{folder});

  EXPECT_EQ(AssembleCommand(kSampleProgram), kSampleLiteral);
  EXPECT_EQ(Recorded(), Messages{});
  EXPECT_EQ(EntriesOf(temporary), Names{});
  EXPECT_EQ(EntriesOf(work_), (Names{"nasm.asm", "temp"}));
}

TEST_F(AssembleTest, OverwritesAndRemovesTemporaryFilesAlreadyThere) {
  WriteFileBytes(work_ + "\\nasm.asm", "db 1, 2, 3\r\n");
  WriteFileBytes(work_ + "\\nasm", "\x01\x02\x03");
  EXPECT_EQ(AssembleCommand("nop"), "{144}");
  EXPECT_EQ(Recorded(), Messages{});
  EXPECT_EQ(EntriesOf(work_), Names{});
}

TEST_F(AssembleTest, WorksInADirectoryLongerThanTheUsualBuffers) {
  // 257 characters: more than a 255-character buffer holds, and as long as
  // a current directory may be (MAX_PATH less the "\" and the terminator).
  const std::size_t kLength = 257;
  const std::string outer = work_ + "\\" + std::string(120, 'd');
  ASSERT_LT(outer.size() + 2, kLength);
  const std::string deep = outer + "\\" + std::string(kLength - outer.size() - 1, 'e');
  ASSERT_TRUE(CreateDirectoryA(outer.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(deep.c_str(), nullptr));
  ASSERT_TRUE(SetCurrentDirectoryA(deep.c_str()));
  EXPECT_EQ(WorkDirectoryPath(), deep + "\\");

  // The source file's path is too long for the file functions, so the run
  // takes a folder of its own in the temporary directory.
  const Names temporaryBefore = EntriesOf(TemporaryDirectory());
  EXPECT_EQ(AssembleCommand("nop"), "{144}");
  EXPECT_EQ(Recorded(), Messages{});
  EXPECT_EQ(EntriesOf(deep), Names{});
  EXPECT_EQ(EntriesOf(TemporaryDirectory()), temporaryBefore);
}

TEST_F(AssembleTest, WorksInADirectoryWithAChineseName) {
  const std::string chinese = work_ + "\\" + Utf8ToAnsi(u8"汇编目录");
  if (!CreateDirectoryA(chinese.c_str(), nullptr)) {
    // Wine maps such a name to a Unix file name only under a Unix locale
    // that the system has (zh_CN.UTF-8 generated).
    GTEST_SKIP() << "this Wine cannot create a directory with a Chinese name";
  }
  ASSERT_TRUE(SetCurrentDirectoryA(chinese.c_str()));
  EXPECT_EQ(AssembleCommand("nop"), "{144}");
  EXPECT_EQ(Recorded(), Messages{});
  EXPECT_EQ(EntriesOf(chinese), Names{});
}

// Where the work directory cannot take the source file, a folder of the
// run's own in the temporary directory does, and goes again afterwards,
// whether the assembler succeeds or fails.
TEST_F(AssembleTest, SourceFileRefusedByTheWorkDirectoryGoesToATemporaryFolder) {
  // A directory in the source file's place cannot be opened as a file.
  ASSERT_TRUE(CreateDirectoryA((work_ + "\\nasm.asm").c_str(), nullptr));
  const Names temporaryBefore = EntriesOf(TemporaryDirectory());
  EXPECT_EQ(AssembleCommand("nop"), "{144}");
  EXPECT_EQ(AssembleCommand("no_such_instruction eax"), "");
  ASSERT_EQ(Recorded().size(), 1u);
  EXPECT_NE(Recorded()[0].second.find("line 1: error"), std::string::npos) << Recorded()[0].second;
  EXPECT_EQ(EntriesOf(work_), Names{"nasm.asm"});
  EXPECT_EQ(EntriesOf(TemporaryDirectory()), temporaryBefore);
}

// Where neither folder can take it, the first message, and below it each
// folder with the system's reason.
TEST_F(AssembleTest, SourceFileRefusedEverywhereGivesTheFirstMessageWithTheFolders) {
  ASSERT_TRUE(CreateDirectoryA((work_ + "\\nasm.asm").c_str(), nullptr));
  const std::string missing = work_ + "\\no-such-temp";
  ScopedTemporaryDirectory temporary(missing);
  EXPECT_EQ(AssembleCommand("nop"), "");
  const Messages messages = Recorded();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].first, "出错");
  const std::string& text = messages[0].second;
  EXPECT_EQ(text.substr(0, text.find('\n')), kSourceFileFailed);
  for (const std::string& folder : {work_, missing}) {
    const std::u8string line = u8"无法写入 " + AnsiToUtf8(folder) + u8"：";
    EXPECT_NE(text.find(std::string(line.begin(), line.end())), std::string::npos) << text;
  }
  EXPECT_EQ(EntriesOf(work_), Names{"nasm.asm"});
}

TEST_F(AssembleTest, MissingAssemblerGivesTheThirdMessageAndLeavesTheSource) {
  // A directory of the assembler's name counts as staged, so nothing is
  // written, and it cannot be started: the assembler is missing and cannot
  // be staged.
  DeleteFileA(StagedAssembler().c_str());
  ASSERT_TRUE(CreateDirectoryA(StagedAssembler().c_str(), nullptr));
  const CommandResult literal = AssembleCommand("nop");
  RemoveDirectoryA(StagedAssembler().c_str());

  EXPECT_EQ(literal, "");
  EXPECT_EQ(Recorded(), (Messages{{"出错", kStartFailed}}));
  EXPECT_EQ(EntriesOf(work_), Names{"nasm.asm"});
}

TEST_F(AssembleTest, LeavesNoHandleOpen) {
  AssembleText("nop");  // the first run may load what later runs reuse
  DWORD before = 0;
  DWORD after = 0;
  before = OpenHandleCount();
  ASSERT_GT(before, 0u);
  AssembleText("nop\r\nret");
  AssembleText("foo bar baz");
  ASSERT_TRUE(CreateDirectoryA((work_ + "\\nasm.asm").c_str(), nullptr));
  AssembleText("nop");  // stops at the source file
  after = OpenHandleCount();
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace varnock
