// The assemble command: NASM run hidden over a temporary source in the work directory.
#include "asm/assemble.h"

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "asm/assembler_report.h"
#include "files/handles.h"
#include "files/paths.h"
#include "files/processes.h"
#include "files/whole_file.h"
#include "message/message.h"
#include "message/message_texts.h"
#include "tools/tool_images.h"

namespace varnock {
namespace {

using messages::kFailedCaption;

static_assert(kMachineCodeLimitBytes % (std::size_t{1} << 20) == 0, "said in whole MB");

// The source file, and the flat binary NASM writes for it by default (the
// source name without its extension).
constexpr const char* kSourceName = "nasm.asm";
constexpr const char* kOutputName = "nasm";

// The header is the source file's line 1, so the user's first line is its
// line 2. It makes NASM assemble 32-bit code (no operand-size prefixes).
constexpr const char* kHeader = "[bits 32]\r\n";
constexpr int kFirstUserLine = 2;

// The name a run's own folder in the temporary directory takes:
// "varnock-<process id>-<n>".
constexpr std::string_view kFolderPrefix = "varnock-";

// The size of the file at `path`; 0 if it is missing.
unsigned long long FileSize(const Text& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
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
  return GetLastError();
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
    directory_ = WorkDirectoryPath();
    DWORD error = WriteSourceFile(SourcePath(), text);
    if (error == 0) return true;
    failures.push_back({FolderOf(directory_), error});
    const Text temporaryDirectory = TemporaryDirectoryPath();
    directory_ = CreateOwnFolder(temporaryDirectory, error);
    if (directory_.empty()) {
      failures.push_back({FolderOf(temporaryDirectory), error});
      return false;
    }
    ownFolder_ = true;
    error = WriteSourceFile(SourcePath(), text);
    if (error != 0) {
      failures.push_back({FolderOf(directory_), error});
      return false;
    }
    return true;
  }

  // The folder with a trailing "\"; empty before WriteSource, or when the
  // current directory could not be queried (the files are then named
  // relative to it all the same).
  const Text& directory() const { return directory_; }
  Text SourcePath() const { return directory_ + kSourceName; }
  Text OutputPath() const { return directory_ + kOutputName; }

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
      if (RemoveDirectoryA(FolderOf(directory_).c_str())) return;
      if (GetLastError() != ERROR_SHARING_VIOLATION && GetLastError() != ERROR_ACCESS_DENIED)
        return;
      Sleep(10);
    }
  }

 private:
  // Makes "varnock-<process id>-<n>" in `parent` (with a trailing "\"), a
  // name no other instance uses at the same time; gives its path with a
  // trailing "\", or empty with the reason in `error`.
  static Text CreateOwnFolder(const Text& parent, DWORD& error) {
    error = ERROR_PATH_NOT_FOUND;
    if (parent.empty()) return {};
    RemoveLeftoverFolders(parent);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
      const Text path = parent + ProcessOwnedName(kFolderPrefix, attempt);
      if (CreateDirectoryA(path.c_str(), nullptr)) return path + "\\";
      error = GetLastError();
      if (error != ERROR_ALREADY_EXISTS) break;
    }
    return {};
  }

  // Removes the folders in `parent` that runs of processes ended in the
  // middle of an assembly left, with the files a run puts there; those of a
  // process that still runs may be in use and stay.
  static void RemoveLeftoverFolders(const Text& parent) {
    ForEachLeftover(parent, kFolderPrefix, {}, /*directories=*/true, [&parent](const Text& name) {
      const Text folder = parent + name;
      DeleteFileA((folder + "\\" + kSourceName).c_str());
      DeleteFileA((folder + "\\" + kOutputName).c_str());
      RemoveDirectoryA(folder.c_str());
    });
  }

  Text directory_;
  bool ownFolder_ = false;
  bool assemblerStarted_ = false;
  bool removed_ = false;
};

// Runs NASM by its bare file name, so that the system's search order
// holds; when that finds nothing and staging made a per-user copy, runs the
// copy, with the same command line.
HiddenChildRun RunAssembler(const StagedTool& staged, const Text& directory,
                            const ChildBounds& bounds, ConsoleOutput& output) {
  const Text commandLine = Text(AssemblerImage().fileName) + " -f bin " + kSourceName;
  const auto append = [&output](std::string_view piece) { output.Append(piece); };
  const HiddenChildRun run = RunHiddenChild(nullptr, commandLine, directory, append, bounds);
  if (run.outcome != HiddenChildRun::Outcome::kNotStarted ||
      (run.error != ERROR_FILE_NOT_FOUND && run.error != ERROR_PATH_NOT_FOUND) ||
      staged.perUserPath.empty()) {
    return run;
  }
  return RunHiddenChild(staged.perUserPath.c_str(), commandLine, directory, append, bounds);
}

}  // namespace

ByteSet AssembleText(const Text& text, unsigned timeLimitSeconds) {
  const ToolImage& assembler = AssemblerImage();
  const StagedTool staged = StageToolImage(assembler.bytes, assembler.fileName);

  AssemblyFolder folder;
  std::vector<WriteFailure> sourceFailures;
  if (!folder.WriteSource(text, sourceFailures)) {
    ShowErrorMessage(kFailedCaption,
                     WithWriteFailures(messages::kSourceFileFailed, sourceFailures));
    return {};
  }

  // NASM writes its output file as it goes: passing the bound is seen while
  // it writes, and once more when it has ended.
  const Text outputPath = folder.OutputPath();
  const auto outputTooLarge = [&outputPath] {
    return FileSize(outputPath) > kMachineCodeLimitBytes;
  };
  ChildBounds bounds;
  bounds.milliseconds = timeLimitSeconds * 1000;
  bounds.memoryBytes = kAssemblerMemoryLimitBytes;
  bounds.stop = outputTooLarge;
  ConsoleOutput output;
  const HiddenChildRun run = RunAssembler(staged, folder.directory(), bounds, output);
  if (run.outcome == HiddenChildRun::Outcome::kNoPipe) {
    ShowErrorMessage(kFailedCaption, messages::kPipeFailed);
    return {};
  }
  if (run.outcome == HiddenChildRun::Outcome::kNotStarted) {
    // The staging failures say why no assembler was found, which the
    // first line alone would not.
    ShowErrorMessage(kFailedCaption,
                     WithWriteFailures(messages::kAssemblerNotStarted, staged.failures));
    return {};
  }
  folder.AssemblerStarted();

  const bool ended = run.outcome == HiddenChildRun::Outcome::kEnded;
  const bool tooLarge = run.outcome == HiddenChildRun::Outcome::kStopped ||
                        (ended && run.exitCode == 0 && outputTooLarge());
  ByteSet machineCode;
  if (ended && run.exitCode == 0 && !tooLarge) machineCode = ReadWholeFile(outputPath);
  folder.RemoveFiles();

  // Warnings of a successful run are not shown; a failure is, always.
  if (tooLarge) {
    const std::u8string reason = messages::FillIn(messages::kMachineCodeTooLarge,
                                                  messages::Decimal(kMachineCodeLimitBytes >> 20));
    ShowErrorMessage(kFailedCaption,
                     DescribeStoppedAssembly(reason, output, kSourceName, kFirstUserLine));
  } else if (!ended) {
    const std::u8string reason =
        messages::FillIn(messages::kAssemblyTimedOut, messages::Decimal(timeLimitSeconds));
    ShowErrorMessage(kFailedCaption,
                     DescribeStoppedAssembly(reason, output, kSourceName, kFirstUserLine));
  } else if (run.exitCode != 0) {
    ShowErrorMessage(kFailedCaption,
                     DescribeAssemblyFailure(output, run.exitCode, kSourceName, kFirstUserLine));
  }
  return machineCode;
}

CommandResult AssembleCommand(const Text& assemblyText, unsigned timeLimitSeconds) {
  return FormatByteSetLiteral(AssembleText(assemblyText, timeLimitSeconds));
}

}  // namespace varnock
