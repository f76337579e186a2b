// The assemble command: NASM run hidden over a temporary source in the work directory.
#include "asm/assemble.h"

#include <windows.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "asm/assembler_report.h"
#include "files/files.h"
#include "message/message.h"
#include "tools/tool_images.h"

namespace varnock {
namespace {

constexpr const char* kCaption = "出错";
constexpr const char* kSourceFileFailed = "创建汇编目录文件失败！";
constexpr const char* kPipeFailed = "创建与控制台通信的管道失败！";
constexpr const char* kTooLarge = "结果太大，无法显示：内存不足。";
constexpr const char* kStartFailed = "运行NASM编译器失败！请检测目录是否存在nasm.exe程序";

// The source file, and the flat binary NASM writes for it by default (the
// source name without its extension).
constexpr const char* kSourceName = "nasm.asm";
constexpr const char* kOutputName = "nasm";

// The header is the source file's line 1, so the user's first line is its
// line 2. It makes NASM assemble 32-bit code (no operand-size prefixes).
constexpr const char* kHeader = "[bits 32]\r\n";
constexpr int kFirstUserLine = 2;

// The current directory in full, however long; empty if the query fails.
Text CurrentDirectory() {
  return QueryPath<char>(
      [](char* buffer, DWORD size) { return GetCurrentDirectoryA(size, buffer); });
}

// Writes the source file; 0, or the system's error code.
DWORD WriteSourceFile(const Text& path, const Text& text) {
  ScopedHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return GetLastError();
  // The text is zero-terminated: whatever follows a NUL is not part of it.
  const Text source = kHeader + text.substr(0, text.find('\0'));
  if (WriteAll(file.get(), {reinterpret_cast<const std::uint8_t*>(source.data()), source.size()})) {
    return 0;
  }
  const DWORD error = GetLastError();
  return error != 0 ? error : DWORD{ERROR_WRITE_FAULT};
}

// The folder an assembly's files lie in, and NASM's working directory: the
// work directory, or, where the source file cannot be created there (the
// program sits in a folder a standard user cannot write, such as Program
// Files), a folder of this run's own under the user's temporary directory.
// The source and output files are removed by RemoveFiles() once the
// assembler has run, and when this goes out of scope; a folder of the run's
// own goes with them whatever the outcome, while in the work directory a
// source file that no assembler has read stays, as it always has.
class AssemblyFolder {
 public:
  AssemblyFolder() = default;
  ~AssemblyFolder() {
    if (ownFolder_ || assemblerStarted_) RemoveFiles();
  }
  AssemblyFolder(const AssemblyFolder&) = delete;
  AssemblyFolder& operator=(const AssemblyFolder&) = delete;

  // Writes the source file into the work directory, or else into a folder
  // of its own; false when neither could take it, with the folders and the
  // reasons in `failures`.
  bool WriteSource(const Text& text, std::vector<WriteFailure>& failures) {
    const Text workDirectory = CurrentDirectory();
    DWORD error = WriteSourceFile(workDirectory + "\\" + kSourceName, text);
    if (error == 0) {
      directory_ = workDirectory;
      return true;
    }
    failures.push_back({workDirectory, error});
    const Text temporaryDirectory = TemporaryDirectory();
    directory_ = CreateOwnFolder(temporaryDirectory, error);
    if (directory_.empty()) {
      failures.push_back({temporaryDirectory, error});
      return false;
    }
    ownFolder_ = true;
    error = WriteSourceFile(SourcePath(), text);
    if (error != 0) {
      failures.push_back({directory_, error});
      return false;
    }
    return true;
  }

  // The folder without a trailing "\"; empty before WriteSource succeeded
  // or when the current directory could not be queried.
  const Text& directory() const { return directory_; }
  Text SourcePath() const { return directory_ + "\\" + kSourceName; }
  Text OutputPath() const { return directory_ + "\\" + kOutputName; }

  // From now on the files are removed whatever happens.
  void AssemblerStarted() { assemblerStarted_ = true; }

  void RemoveFiles() {
    if (removed_) return;
    removed_ = true;
    DeleteFileA(SourcePath().c_str());
    DeleteFileA(OutputPath().c_str());
    if (!ownFolder_) return;
    // The assembler, ended a moment ago, may still hold the folder as its
    // current directory while the system tears it down.
    for (int attempt = 0; attempt < 50; ++attempt) {
      if (RemoveDirectoryA(directory_.c_str())) return;
      if (GetLastError() != ERROR_SHARING_VIOLATION && GetLastError() != ERROR_ACCESS_DENIED) return;
      Sleep(10);
    }
  }

 private:
  // The user's temporary directory, without a trailing "\".
  static Text TemporaryDirectory() {
    Text path =
        QueryPath<char>([](char* buffer, DWORD size) { return GetTempPathA(size, buffer); });
    if (!path.empty() && path.back() == '\\') path.pop_back();
    return path;
  }

  // Makes "varnock-<process id>-<n>" in `parent`, a name no other instance
  // uses at the same time; gives its path, or empty with the reason in
  // `error`.
  static Text CreateOwnFolder(const Text& parent, DWORD& error) {
    error = ERROR_PATH_NOT_FOUND;
    if (parent.empty()) return {};
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
      const Text path = parent + "\\varnock-" + std::to_string(GetCurrentProcessId()) + "-" +
                        std::to_string(attempt);
      if (CreateDirectoryA(path.c_str(), nullptr)) return path;
      error = GetLastError();
      if (error != ERROR_ALREADY_EXISTS) break;
    }
    return {};
  }

  Text directory_;
  bool ownFolder_ = false;
  bool assemblerStarted_ = false;
  bool removed_ = false;
};

// Starts NASM by its bare file name, so that the system's search order
// holds; when that finds nothing and staging made a per-user copy, starts
// the copy, with the same command line.
bool StartAssembler(const StagedTool& staged, const Text& directory, STARTUPINFOA& startup,
                    PROCESS_INFORMATION& child) {
  const auto start = [&](const char* application) {
    // CreateProcessA may write into its command line, so each try gets a copy.
    Text commandLine = Text(AssemblerImage().fileName) + " -f bin " + kSourceName;
    return CreateProcessA(application, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                          directory.empty() ? nullptr : directory.c_str(), &startup,
                          &child) != 0;
  };
  if (start(nullptr)) return true;
  const DWORD error = GetLastError();
  if ((error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) ||
      staged.perUserPath.empty()) {
    return false;
  }
  return start(staged.perUserPath.c_str());
}

// Reads the pipe until it fails, which happens once every write end is
// closed: the child holds the only one, so that is when the child ends.
ConsoleOutput Drain(HANDLE readEnd) {
  ConsoleOutput output;
  char buffer[1024];
  DWORD count = 0;
  while (ReadFile(readEnd, buffer, sizeof buffer, &count, nullptr)) {
    output.Append({buffer, count});
  }
  return output;
}

}  // namespace

Text WorkDirectoryPath() { return CurrentDirectory() + "\\"; }

ByteSet AssembleText(const Text& text) {
  const ToolImage& assembler = AssemblerImage();
  const StagedTool staged = StageToolImage(assembler.bytes, assembler.fileName);

  AssemblyFolder folder;
  std::vector<WriteFailure> sourceFailures;
  if (!folder.WriteSource(text, sourceFailures)) {
    ShowErrorMessage(kCaption, WithWriteFailures(kSourceFileFailed, sourceFailures));
    return {};
  }

  // Both ends are made inheritable; the read end is then taken back, so
  // that the child inherits only the write end it prints into.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  ScopedHandle readEnd;
  ScopedHandle writeEnd;
  if (!CreatePipe(readEnd.receive(), writeEnd.receive(), &inheritable, 0) ||
      !SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0)) {
    ShowErrorMessage(kCaption, kPipeFailed);
    return {};
  }

  STARTUPINFOA startup;
  GetStartupInfoA(&startup);
  startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  startup.wShowWindow = SW_HIDE;
  startup.hStdOutput = writeEnd.get();
  startup.hStdError = writeEnd.get();

  PROCESS_INFORMATION child{};
  const bool started = StartAssembler(staged, folder.directory(), startup, child);
  // From here on the child holds the only write end, so the drain ends
  // when the child does.
  writeEnd.Close();
  if (!started) {
    readEnd.Close();
    // The staging failures say why no assembler was found, which the
    // first line alone would not.
    ShowErrorMessage(kCaption, WithWriteFailures(kStartFailed, staged.failures));
    return {};
  }
  ScopedHandle process(child.hProcess);
  ScopedHandle thread(child.hThread);
  folder.AssemblerStarted();

  const ConsoleOutput output = Drain(readEnd.get());
  // The pipe can close a moment before the exit code is there; waiting
  // costs nothing once the child has ended.
  WaitForSingleObject(process.get(), INFINITE);
  DWORD exitCode = 0;
  if (!GetExitCodeProcess(process.get(), &exitCode)) exitCode = STILL_ACTIVE;

  ByteSet machineCode;
  if (exitCode == 0) machineCode = ReadWholeFile(folder.OutputPath());

  process.Close();
  thread.Close();
  readEnd.Close();
  folder.RemoveFiles();

  // Warnings of a successful run are not shown; a failure is, always.
  if (exitCode != 0) {
    ShowErrorMessage(kCaption,
                     DescribeAssemblyFailure(output, exitCode, kSourceName, kFirstUserLine));
  }
  return machineCode;
}

Text AssembleCommand(const Text& assemblyText) {
  try {
    return FormatByteSetLiteral(AssembleText(assemblyText));
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  ShowErrorMessage(kCaption, kTooLarge);
  return {};
}

}  // namespace varnock
