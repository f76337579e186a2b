// The decoding loop against a scripted entry: what it hands the library, and
// how it turns each answer into a line.
#include "disasm/listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace varnock {
namespace {

// The record as the library saw it on each call, and scripted answers.
struct ScriptedAnswer {
  std::int32_t result;
  std::string text;  // 64 characters: written without a terminator
};
std::vector<ScriptedAnswer> g_script;
std::vector<DisasmRecord> g_seen;
// The 15 bytes at EIP on each call: the most one instruction may read.
std::vector<std::vector<std::uint8_t>> g_readable;

std::int32_t VARNOCK_STDCALL ScriptedEntry(DisasmRecord* record) {
  g_seen.push_back(*record);
  const auto* at = reinterpret_cast<const std::uint8_t*>(record->EIP);
  g_readable.emplace_back(at, at + 15);
  const ScriptedAnswer& answer = g_script.at(g_seen.size() - 1);
  std::memcpy(record->CompleteInstr, answer.text.data(),
              std::min(answer.text.size() + 1, sizeof record->CompleteInstr));
  // A library may fill the fields after the text; they must not leak into it.
  std::memset(&record->Archi, 'Z', sizeof record->Archi);
  return answer.result;
}

Text ListingOf(const std::vector<ScriptedAnswer>& script, const std::vector<std::uint8_t>& bytes) {
  g_script = script;
  g_seen.clear();
  g_readable.clear();
  return DecodeListing(ScriptedEntry, bytes);
}

TEST(DecodeListing, HandsTheLibraryEachItemsOffsetAndTheBytesLeft) {
  const std::vector<std::uint8_t> bytes(20, 0x90);
  ListingOf({{2, "A "}, {3, "B "}, {-1, "??? "}, {0, ""}, {13, "C "}}, bytes);
  ASSERT_EQ(g_seen.size(), 5u);
  struct Expected {
    std::size_t offset;
    std::uint32_t securityBlock;
  } const expected[] = {{0, 15}, {2, 15}, {5, 15}, {6, 14}, {7, 13}};
  const std::uintptr_t start = g_seen[0].EIP;  // the listing's own copy of the bytes
  EXPECT_NE(start, reinterpret_cast<std::uintptr_t>(bytes.data()));
  for (std::size_t i = 0; i < g_seen.size(); ++i) {
    SCOPED_TRACE(i);
    // The record is packed: its fields are copied out before they are compared.
    const DisasmRecord& seen = g_seen[i];
    EXPECT_EQ(std::uintptr_t{seen.EIP}, start + expected[i].offset);
    EXPECT_EQ(std::uint64_t{seen.VirtualAddr}, 0x100000000u + expected[i].offset);
    EXPECT_EQ(std::uint32_t{seen.SecurityBlock}, expected[i].securityBlock);
  }
  // One record serves every call; the entry above overwrites Archi after the first.
  EXPECT_EQ(std::uint64_t{g_seen[0].Options}, kPrefixedNumeral);
  EXPECT_EQ(std::uint32_t{g_seen[0].Archi}, 0u);
  // A copy of the bytes, with zeros after them.
  std::vector<std::uint8_t> last(13, 0x90);
  last.resize(15, 0);
  EXPECT_EQ(g_readable.back(), last);
}

TEST(DecodeListing, WritesAByteLineWhereNoInstructionFitsTheBytes) {
  const std::vector<std::uint8_t> bytes = {0x90, 0x0F, 0xAB, 0xE8, 0x00, 0x7F};
  // Unknown, out of block, a length past the end, a length that makes no sense.
  EXPECT_EQ(ListingOf({{1, "NOP "}, {-1, "??? "}, {0, "X"}, {4, "CALL 0x0"}, {-7, "Y"}, {1, "JG "}},
                      bytes),
            "\r\nnop \r\ndb 0x0f\r\ndb 0xab\r\ndb 0xe8\r\ndb 0x00\r\njg \r\n");
  EXPECT_EQ(g_seen.size(), 6u);
}

TEST(DecodeListing, LowersAsciiLettersOnlyAndNeverASecondByte) {
  const std::vector<ScriptedAnswer> script = {
      {1, "MOV EAX, 0xDEADBEEF"},
      {1, "@AZ[`az{"},
      // GBK second bytes range over 0x40-0xFE, ASCII letters included.
      {1, "\xB0\x41Z"},
      {1, "\x81\x5A\x81\x5A"},
      {1, "A\xB0"},  // a lead byte before the terminator
      {1, ""},
      {1, std::string(64, 'Q')},  // the whole field, no terminator
      {1, std::string(63, 'R') + "\xB0"},
  };
  const std::vector<std::uint8_t> bytes(script.size(), 0x90);
  EXPECT_EQ(ListingOf(script, bytes),
            "\r\nmov eax, 0xdeadbeef\r\n@az[`az{\r\n\xB0\x41z\r\n"
            "\x81\x5A\x81\x5A\r\na\xB0\r\n\r\n" +
                std::string(64, 'q') + "\r\n" + std::string(63, 'r') + "\xB0\r\n");
}

}  // namespace
}  // namespace varnock
