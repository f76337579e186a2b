// The assemble command: NASM run hidden over a temporary source in the work directory.
#include "asm/assemble.h"

#include <windows.h>

#include <string>

#include "asm/assembler_report.h"
#include "files/files.h"
#include "message/message.h"
#include "tools/tool_images.h"

namespace varnock {
namespace {

constexpr const char* kCaption = "出错";
constexpr const char* kSourceFileFailed = "创建汇编目录文件失败！";
constexpr const char* kPipeFailed = "创建与控制台通信的管道失败！";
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

bool WriteSourceFile(const Text& path, const Text& text) {
  ScopedHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;
  // The text is zero-terminated: whatever follows a NUL is not part of it.
  const Text source = kHeader + text.substr(0, text.find('\0'));
  return WriteAll(file.get(),
                  {reinterpret_cast<const std::uint8_t*>(source.data()), source.size()});
}

// Removes an assembly's source and output files when it goes out of scope,
// or earlier by Remove(), so that no way out of the run, an exception
// included, leaves them in the work directory. The paths must outlive it.
class TemporaryFilesRemoval {
 public:
  TemporaryFilesRemoval(const Text& sourcePath, const Text& outputPath)
      : sourcePath_(sourcePath), outputPath_(outputPath) {}
  ~TemporaryFilesRemoval() { Remove(); }
  TemporaryFilesRemoval(const TemporaryFilesRemoval&) = delete;
  TemporaryFilesRemoval& operator=(const TemporaryFilesRemoval&) = delete;

  void Remove() {
    if (removed_) return;
    removed_ = true;
    DeleteFileA(sourcePath_.c_str());
    DeleteFileA(outputPath_.c_str());
  }

 private:
  const Text& sourcePath_;
  const Text& outputPath_;
  bool removed_ = false;
};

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
  StageToolImage(assembler.bytes, assembler.fileName);

  // Asked once: the child runs in the directory the source file was written to.
  const Text currentDirectory = CurrentDirectory();
  const Text workDirectory = currentDirectory + "\\";
  const Text sourcePath = workDirectory + kSourceName;
  const Text outputPath = workDirectory + kOutputName;
  if (!WriteSourceFile(sourcePath, text)) {
    ShowErrorMessage(kCaption, kSourceFileFailed);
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

  // CreateProcessA may write into its command line, so it gets a copy.
  Text commandLine = Text(assembler.fileName) + " -f bin " + kSourceName;
  PROCESS_INFORMATION child{};
  const bool started =
      CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                     currentDirectory.empty() ? nullptr : currentDirectory.c_str(), &startup,
                     &child) != 0;
  // From here on the child holds the only write end, so the drain ends
  // when the child does.
  writeEnd.Close();
  if (!started) {
    readEnd.Close();
    ShowErrorMessage(kCaption, kStartFailed);
    return {};
  }
  ScopedHandle process(child.hProcess);
  ScopedHandle thread(child.hThread);
  TemporaryFilesRemoval temporaryFiles(sourcePath, outputPath);

  const ConsoleOutput output = Drain(readEnd.get());
  // The pipe can close a moment before the exit code is there; waiting
  // costs nothing once the child has ended.
  WaitForSingleObject(process.get(), INFINITE);
  DWORD exitCode = 0;
  if (!GetExitCodeProcess(process.get(), &exitCode)) exitCode = STILL_ACTIVE;

  ByteSet machineCode;
  if (exitCode == 0) machineCode = ReadWholeFile(outputPath);

  process.Close();
  thread.Close();
  readEnd.Close();
  temporaryFiles.Remove();

  // Warnings of a successful run are not shown; a failure is, always.
  if (exitCode != 0) {
    ShowErrorMessage(kCaption,
                     DescribeAssemblyFailure(output, exitCode, kSourceName, kFirstUserLine));
  }
  return machineCode;
}

Text AssembleCommand(const Text& assemblyText) {
  return FormatByteSetLiteral(AssembleText(assemblyText));
}

}  // namespace varnock
