// The assembler's console output turned into the message the user is shown.
#include "asm/assembler_report.h"

#include <algorithm>
#include <charconv>

#include "code_page/code_page.h"
#include "literal/literal.h"
#include "message/message_texts.h"

namespace varnock {
namespace {

// A message box grows with its text and wraps a line too wide for it (at
// about 60 characters under Wine, later on Windows). 20 lines of at most 80
// bytes make at most about 40 rows: the box stays inside a 768-pixel screen
// in a Song-style CJK font, however much the assembler printed.
constexpr std::size_t kShownLines = 20;
constexpr std::size_t kLineWidth = 80;  // bytes of ANSI text

// The largest length of at most `limit` bytes that does not split a
// character of `text`, read from its start.
std::size_t CharacterBoundary(std::string_view text, std::size_t limit) {
  std::size_t boundary = 0;
  while (boundary < text.size()) {
    const std::size_t size = CharacterSize(text[boundary]);
    if (boundary + size > limit) break;
    boundary += size;
  }
  return std::min(boundary, text.size());
}

// Rewrites one line of the assembler's output (ANSI). The name and the
// number are ASCII at the line's start, which is a character's start, so
// they can never be part of a two-byte character.
std::string RelocateLine(std::string_view line, std::string_view sourceName, int firstLine) {
  if (!line.starts_with(sourceName) || !line.substr(sourceName.size()).starts_with(":")) {
    return std::string(line);
  }
  std::string_view rest = line.substr(sourceName.size() + 1);
  // A message about the file as a whole: the user knows no such file.
  if (rest.starts_with(" ")) return std::string(rest.substr(1));
  int number = 0;
  auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
  if (error != std::errc() || end == rest.data() || end == rest.data() + rest.size() ||
      *end != ':' || number < firstLine) {
    return std::string(line);
  }
  return "line " + std::to_string(number - firstLine + 1) +
         std::string(end, rest.data() + rest.size());
}

// Appends the output's first lines to `text`, each on a line of its own,
// and says how many more there are; gives the number of lines shown.
std::size_t AppendOutputLines(std::u8string& text, const ConsoleOutput& output,
                              std::string_view sourceName, int firstLine) {
  std::string_view rest = output.kept();
  std::size_t shown = 0;
  while (!rest.empty() && shown < kShownLines) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    while (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) continue;
    // The last kept line of a truncated output is only its beginning.
    bool cut = output.truncated() && end == std::string_view::npos;
    std::string relocated = RelocateLine(line, sourceName, firstLine);
    if (relocated.size() > kLineWidth) {
      relocated.resize(CharacterBoundary(relocated, kLineWidth));
      cut = true;
    }
    text += u8"\r\n" + AnsiToUtf8(relocated) + (cut ? u8"…" : u8"");
    ++shown;
  }
  if (shown > 0 && output.lineCount() > shown) {
    text += u8"\r\n" +
            messages::FillIn(messages::kMoreLines, messages::Decimal(output.lineCount() - shown));
  }
  return shown;
}

}  // namespace

void ConsoleOutput::Append(std::string_view piece) {
  for (char c : piece) {
    if (c == '\n') {
      inLine_ = false;
    } else if (c != '\r' && !inLine_) {
      ++lineCount_;
      inLine_ = true;
    }
  }
  if (truncated_) return;
  const std::size_t room = kKept - kept_.size();
  kept_.append(piece.substr(0, room));
  if (piece.size() > room) {
    truncated_ = true;
    // The cut may fall inside a two-byte character; its first byte goes.
    kept_.resize(CharacterBoundary(kept_, kKept));
  }
}

std::u8string DescribeAssemblyFailure(const ConsoleOutput& output, unsigned long exitCode,
                                      std::string_view sourceName, int firstLine) {
  std::u8string text(messages::kAssemblyFailed);
  if (AppendOutputLines(text, output, sourceName, firstLine) == 0) {
    text += messages::FillIn(messages::kAssemblerSaidNothing, messages::Decimal(exitCode));
  }
  return text;
}

std::u8string DescribeStoppedAssembly(std::u8string_view reason, const ConsoleOutput& output,
                                      std::string_view sourceName, int firstLine) {
  std::u8string text(reason);
  AppendOutputLines(text, output, sourceName, firstLine);
  return text;
}

}  // namespace varnock
