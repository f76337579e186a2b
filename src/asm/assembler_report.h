// Internal to src/asm: what the user is told when the assembler rejects a
// source.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace varnock {

// The assembler's console output as the message needs it: its beginning,
// at most kKept bytes that end on a character boundary of the ANSI code
// page, and the number of lines of the whole output. A child that prints
// without end costs no more memory than that.
class ConsoleOutput {
 public:
  static constexpr std::size_t kKept = 64 * 1024;

  // Takes the next piece of the output, as read from the pipe.
  void Append(std::string_view piece);

  // The beginning of the output (ANSI), as the assembler printed it.
  std::string_view kept() const { return kept_; }
  // True when more was printed than is kept.
  bool truncated() const { return truncated_; }
  // The lines of the whole output that hold anything but "\r".
  std::size_t lineCount() const { return lineCount_; }

 private:
  std::string kept_;
  bool truncated_ = false;
  std::size_t lineCount_ = 0;
  bool inLine_ = false;  // a counted line has begun and not yet ended
};

// The text of the message box for a run that ended with `exitCode`
// (not 0) after printing `output`. Each location "<sourceName>:N:" at a
// line's start becomes "line N-firstLine+1:", the line number in the user's
// text, whose first line is line `firstLine` of the source file; a line that
// names only the source file ("<sourceName>: ...") loses that name. The box
// must fit on a screen: it shows the first lines, each cut to a width on a
// character boundary (a cut line ends in "…"), then how many lines are left
// out. Always says that assembly failed, even without output.
std::u8string DescribeAssemblyFailure(const ConsoleOutput& output, unsigned long exitCode,
                                      std::string_view sourceName, int firstLine);

// The text of the message box for a run that was stopped before its end:
// `reason` on the first line, then what the assembler printed until then,
// shown as DescribeAssemblyFailure shows it (nothing more when it printed
// nothing).
std::u8string DescribeStoppedAssembly(std::u8string_view reason, const ConsoleOutput& output,
                                      std::string_view sourceName, int firstLine);

}  // namespace varnock
