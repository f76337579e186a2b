// The decoding loop against a scripted entry, and the lower-casing of its lines.
#include "disasm/listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "disasm/disassemble.h"
#include "disasm/library_binding.h"
#include "message/message.h"

namespace varnock {
namespace {

// The lower-casing on its own: a copy of the text, lowered in place.
Text LowerCaseAscii(Text text) {
  CopyLowerCaseAscii(text.data(), text.data() + text.size(), text.data());
  return text;
}

TEST(LowerCaseAscii, LowersAsciiLettersOnlyAndNeverASecondByte) {
  struct Case {
    std::string text;
    std::string lowered;
  } const cases[] = {
      {"MOV EAX, 0xDEADBEEF", "mov eax, 0xdeadbeef"},
      {"@AZ[`az{", "@az[`az{"},
      // GBK second bytes range over 0x40-0xFE, ASCII letters included.
      {"\xB0\x41Z", "\xB0\x41z"},
      {"\x81\x5A\x81\x5A", "\x81\x5A\x81\x5A"},
      {"A\xB0", "a\xB0"},  // a lead byte at the very end
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(LowerCaseAscii(c.text), c.lowered) << c.text;
}

// The record as the library saw it on each call, and scripted answers.
struct ScriptedAnswer {
  std::int32_t result;
  std::string text;  // 64 characters: written without a terminator
};
std::vector<ScriptedAnswer> g_script;
std::vector<DisasmRecord> g_seen;

std::int32_t VARNOCK_STDCALL ScriptedEntry(DisasmRecord* record) {
  g_seen.push_back(*record);
  const ScriptedAnswer& answer = g_script.at(g_seen.size() - 1);
  std::memcpy(record->CompleteInstr, answer.text.data(),
              std::min(answer.text.size() + 1, sizeof record->CompleteInstr));
  // A library may fill the fields after the text; they must not leak into it.
  std::memset(&record->Archi, 'Z', sizeof record->Archi);
  return answer.result;
}

TEST(DecodeListing, HandsTheLibraryOneRecordAndTakesOnlyWhatItReturns) {
  const std::string longest(64, 'A');
  g_script = {{2, longest}, {3, "RET "}, {-2, "BAD "}};
  g_seen.clear();
  const std::vector<std::uint8_t> code(6, 0x90);
  EXPECT_EQ(DecodeListing(ScriptedEntry, code), "\r\n" + std::string(64, 'a') + "\r\nret \r\n");
  ASSERT_EQ(g_seen.size(), 3u);
  const std::uintptr_t start = g_seen[0].EIP;  // the listing's own copy of the bytes
  EXPECT_NE(start, 0u);
  EXPECT_EQ(g_seen[1].EIP, start + 2);
  EXPECT_EQ(g_seen[2].EIP, start + 5);
  EXPECT_EQ(g_seen[0].Options, kPrefixedNumeral);
  EXPECT_EQ(g_seen[0].VirtualAddr, 0u);
  EXPECT_EQ(g_seen[0].SecurityBlock, 0u);
  EXPECT_EQ(g_seen[0].Archi, 0u);

  // A length past the end adds its line and ends the listing.
  g_script = {{1, "NOP "}, {9, "CALL 0x00000000"}};
  g_seen.clear();
  EXPECT_EQ(DecodeListing(ScriptedEntry, std::span(code).first(2)),
            "\r\nnop \r\ncall 0x00000000\r\n");
  EXPECT_EQ(g_seen.size(), 2u);
}

TEST(DecodeListing, LowersEachLineAsLowerCaseAsciiDoes) {
  // Lengths around the eight-character words the copy works in, two-byte
  // characters at word starts and ends, and stale bytes left behind a short
  // text by a longer one.
  const std::vector<std::string> texts = {
      "MOV EAX, 0xDEADBEEF",
      "@AZ[`az{",
      "ABCDEFG",
      "",
      "ABCDE\xB0\x41XYZ",
      "ABC",
      "PUSH \xB0\x41X ZZ",
      "ABCDEFGH\xB0\x41",
      "\xB0" + std::string(63, 'A'),
      std::string(63, 'B') + "\xB0",
  };
  // Rounds enough for the lines to fill the listing's buffer several times.
  g_script.clear();
  std::string expected = "\r\n";
  for (int round = 0; round < 40; ++round) {
    for (const std::string& text : texts) {
      g_script.push_back({1, text});
      expected += LowerCaseAscii(text) + "\r\n";
    }
  }
  g_seen.clear();
  const std::vector<std::uint8_t> code(g_script.size(), 0x90);
  EXPECT_EQ(DecodeListing(ScriptedEntry, code), expected);
}

// The real library, with each record noted on its way in.
DisasmEntry g_library = nullptr;
std::int32_t VARNOCK_STDCALL NotedLibraryEntry(DisasmRecord* record) {
  g_seen.push_back(*record);
  return g_library(record);
}

TEST(DecodeListing, CallTargetIsTheAddressAfterTheCallInTheCopyDecoded) {
  MessageRecorder recorder;
  ASSERT_TRUE(DisassembleCommand("{144}"));    // stages and binds the library
  g_library = BoundDisasmEntry(StagedTool{});  // bound already: nothing is loaded again
  ASSERT_NE(g_library, nullptr);
  const std::vector<std::uint8_t> code = {0xE8, 0, 0, 0, 0};  // call the next byte
  g_seen.clear();
  const Text listing = DecodeListing(NotedLibraryEntry, code);
  ASSERT_EQ(g_seen.size(), 1u);
  // 32-bit code: the address is taken modulo 2^32 in a 64-bit process.
  const auto target = static_cast<std::uint32_t>(g_seen[0].EIP + 5);
  char expected[32];
  std::snprintf(expected, sizeof expected, "\r\ncall 0x%08x\r\n", static_cast<unsigned>(target));
  EXPECT_EQ(listing, expected);
  EXPECT_TRUE(recorder.messages().empty());
}

}  // namespace
}  // namespace varnock
