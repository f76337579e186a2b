// The rules of the message for a failed assembly, from the assembler's
// output as the pipe delivers it: locations moved to the user's lines, the
// first lines shown and cut to a width on a character boundary, the rest
// counted. Pure: it runs on the host too (GBK through iconv), and under Wine
// with the system's code page 936.
#include "asm/assembler_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnock {
namespace {

using Lines = std::vector<std::u8string>;

// "汉" in GBK (the ANSI code page here) and in UTF-8.
const std::string kHanAnsi = "\xBA\xBA";
const std::u8string kHanUtf8 = u8"汉";

template <typename String>
String Times(const String& piece, std::size_t count) {
  String text;
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

std::u8string Utf8(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

Lines LinesOf(const std::u8string& text) {
  Lines lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(u8"\r\n", start)) != std::u8string::npos;
       start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

// The message for `printed`, delivered in pieces of `piece` bytes, from a
// source whose line 2 is the user's line 1.
Lines Described(const std::string& printed, unsigned long exitCode = 1, std::size_t piece = 1024) {
  ConsoleOutput output;
  for (std::size_t at = 0; at < printed.size(); at += piece)
    output.Append(printed.substr(at, piece));
  return LinesOf(DescribeAssemblyFailure(output, exitCode, "nasm.asm", 2));
}

TEST(DescribeAssemblyFailure, NamesTheUsersLinesAndLeavesOtherLinesAsPrinted) {
  const struct {
    const char* what;
    std::string printed;
    Lines lines;
  } cases[] = {
      {"a location",
       "nasm.asm:3: error: parser: instruction expected\r\n",
       {u8"汇编失败：", u8"line 2: error: parser: instruction expected"}},
      {"line breaks without a carriage return",
       "nasm.asm:2: error: a\nnasm.asm:4: warning: b\n",
       {u8"汇编失败：", u8"line 1: error: a", u8"line 3: warning: b"}},
      {"the file as a whole",
       "nasm.asm: fatal: unable to open output file `nasm'\r\n",
       {u8"汇编失败：", u8"fatal: unable to open output file `nasm'"}},
      // The header's own line is not the user's; nor is another file's.
      {"the header's line", "nasm.asm:1: error: x\r\n", {u8"汇编失败：", u8"nasm.asm:1: error: x"}},
      {"another file", "other.asm:3: error: x\r\n", {u8"汇编失败：", u8"other.asm:3: error: x"}},
      {"no number", "nasm.asm:x: error\r\n", {u8"汇编失败：", u8"nasm.asm:x: error"}},
      {"no colon after the number", "nasm.asm:3 error\r\n", {u8"汇编失败：", u8"nasm.asm:3 error"}},
      {"empty lines are left out",
       "\r\n\r\nnasm.asm:5: error: x\r\n\r\n",
       {u8"汇编失败：", u8"line 4: error: x"}},
      {"ANSI text becomes UTF-8",
       "nasm.asm:2: error: " + kHanAnsi + "\r\n",
       {u8"汇编失败：", u8"line 1: error: " + kHanUtf8}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Described(c.printed), c.lines) << c.what;
  }
}

TEST(DescribeAssemblyFailure, SaysThatAssemblyFailedEvenWithoutOutput) {
  for (const std::string printed : {"", "\r\n\r\n", "\r\r\n"}) {
    EXPECT_EQ(Described(printed, 259), Lines{u8"汇编失败：NASM没有给出错误信息（退出码 259）"})
        << printed.size();
  }
}

TEST(DescribeAssemblyFailure, ShowsTheFirstTwentyLinesAndCountsTheRest) {
  const struct {
    std::size_t lines;
    const char8_t* more;
  } cases[] = {
      {20, nullptr}, {21, u8"……（另有 1 条信息从略）"}, {4000, u8"……（另有 3980 条信息从略）"}};
  for (const auto& c : cases) {
    const Lines lines = Described(Times<std::string>("nasm.asm:2: error: x\r\n", c.lines));
    Lines expected(21, u8"line 1: error: x");
    expected[0] = u8"汇编失败：";
    if (c.more) expected.push_back(c.more);
    EXPECT_EQ(lines, expected) << c.lines;
  }
}

// 80 bytes of ANSI text a line: a two-byte character is shown whole or not
// at all, and a cut line ends in "…".
TEST(DescribeAssemblyFailure, CutsLongLinesOnACharacterBoundary) {
  const struct {
    const char* what;
    std::string printed;
    std::u8string line;
  } cases[] = {
      {"80 bytes", "nasm.asm:2: error: " + std::string(65, 'x') + "\r\n",
       u8"line 1: error: " + Utf8(std::string(65, 'x'))},
      {"81 bytes", "nasm.asm:2: error: " + std::string(66, 'x') + "\r\n",
       u8"line 1: error: " + Utf8(std::string(65, 'x')) + u8"…"},
      // "line 1: error: x" and 32 characters make 80; without the "x" the
      // width ends inside the 33rd, which goes whole.
      {"after a character", "nasm.asm:2: error: x" + Times(kHanAnsi, 100) + "\r\n",
       u8"line 1: error: x" + Times(kHanUtf8, 32) + u8"…"},
      {"inside a character", "nasm.asm:2: error: " + Times(kHanAnsi, 100) + "\r\n",
       u8"line 1: error: " + Times(kHanUtf8, 32) + u8"…"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Described(c.printed), (Lines{u8"汇编失败：", c.line})) << c.what;
  }
}

TEST(ConsoleOutput, KeepsTheBeginningOnACharacterBoundaryAndCountsEveryLine) {
  // Pieces of 1000 bytes put the 64 KiB boundary inside a two-byte character.
  const std::string printed =
      "x" + Times(kHanAnsi, ConsoleOutput::kKept) + "\r\n" + Times<std::string>("more\r\n", 5);
  ConsoleOutput output;
  for (std::size_t at = 0; at < printed.size(); at += 1000) output.Append(printed.substr(at, 1000));
  EXPECT_TRUE(output.truncated());
  EXPECT_EQ(output.kept().size(), ConsoleOutput::kKept - 1);
  EXPECT_EQ(output.kept(), printed.substr(0, ConsoleOutput::kKept - 1));
  EXPECT_EQ(output.lineCount(), 6u);

  // A line split across pieces is one line; "\r" alone makes none.
  ConsoleOutput split;
  for (const char* piece : {"nasm.asm:2: err", "or: x\r", "\n\r\n", "\r", "\nlast"})
    split.Append(piece);
  EXPECT_FALSE(split.truncated());
  EXPECT_EQ(split.lineCount(), 2u);
}

// The last kept line of an output longer than what is kept is only its
// beginning, and says so even when it is short.
TEST(DescribeAssemblyFailure, MarksTheLastKeptLineOfACutOutput) {
  const std::string first = "nasm.asm:2: error: x\r\n";
  const std::string filler = std::string(ConsoleOutput::kKept - first.size() - 5, '\n');
  const Lines lines = Described(first + filler + "abcdefghij\r\n");
  EXPECT_EQ(lines, (Lines{u8"汇编失败：", u8"line 1: error: x", u8"abcde…"}));
}

// A run stopped at a bound: the bound on the first line, then what the
// assembler printed until then, by the same rules; nothing more when it
// printed nothing.
TEST(DescribeStoppedAssembly, PutsTheBoundFirstAndThenWhatWasPrinted) {
  const std::u8string kBound = u8"汇编超时：NASM 运行超过 30 秒，已停止。";
  const struct {
    std::string printed;
    Lines lines;
  } cases[] = {
      {"", {kBound}},
      {"\r\n", {kBound}},
      {"nasm.asm:3: warning: byte data exceeds bounds\r\nnasm: fatal: x\r\n",
       {kBound, u8"line 2: warning: byte data exceeds bounds", u8"nasm: fatal: x"}},
  };
  for (const auto& c : cases) {
    ConsoleOutput output;
    output.Append(c.printed);
    EXPECT_EQ(LinesOf(DescribeStoppedAssembly(kBound, output, "nasm.asm", 2)), c.lines)
        << c.printed;
  }
  ConsoleOutput many;
  many.Append(Times<std::string>("nasm.asm:2: error: x\r\n", 25));
  Lines expected(21, u8"line 1: error: x");
  expected[0] = kBound;
  expected.push_back(u8"……（另有 5 条信息从略）");
  EXPECT_EQ(LinesOf(DescribeStoppedAssembly(kBound, many, "nasm.asm", 2)), expected);
}

}  // namespace
}  // namespace varnock
