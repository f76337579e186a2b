// The disassemble bridge with the real decoding library staged in the test prefix.
#include "disasm/disassemble.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "code_page/code_page.h"
#include "files/paths.h"
#include "files/processes.h"
#include "message/message.h"
#include "tests/disasm/listing_cases.h"
#include "tools/tool_images.h"

namespace varnock {
namespace {

// A prefix kept from an earlier build may hold an older library under the
// staged name, which staging never replaces: this process stages its own.
class FreshlyStagedLibrary : public ::testing::Environment {
  void SetUp() override {
    DeleteFileA((SystemDirectoryPath() + DisassemblerImage().fileName).c_str());
  }
};
[[maybe_unused]] ::testing::Environment* const kFreshlyStagedLibrary =
    ::testing::AddGlobalTestEnvironment(new FreshlyStagedLibrary);

// The command shows no message unless a test expects one.
class DisassembleTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_TRUE(recorder_.messages().empty()); }
  MessageRecorder recorder_;
};

TEST_F(DisassembleTest, ListsEveryByteWithTargetsFromTheFirst) {
  for (const cases::ListingCase& c : cases::kListings) {
    EXPECT_EQ(DisassembleCommand(c.literal), c.listing) << c.literal;
  }
}

TEST_F(DisassembleTest, EmptyByteSetIsToldInABoxAndLeavesBothBoxes) {
  const Text message = Utf8ToAnsi(u8"字节集长度不可为0");
  for (const char* literal : {"", "{}"}) {
    EXPECT_EQ(DisassembleCommand(literal), std::nullopt) << literal;
    ASSERT_EQ(recorder_.messages().size(), 1u) << literal;
    EXPECT_EQ(recorder_.messages()[0].caption, u8"错误");
    EXPECT_EQ(recorder_.messages()[0].text, u8"字节集长度不可为0");
    recorder_.Clear();
  }
  EXPECT_EQ(DisassembleByteSet({}), message);
}

TEST_F(DisassembleTest, CutInstructionReadsNothingBehindTheBytes) {
  ByteSet bytes(64, 0xFF);
  bytes.resize(2);  // the storage behind the two bytes still holds 0xFF
  bytes[0] = 0xB8;  // mov eax, imm32
  bytes[1] = 0x01;
  EXPECT_EQ(DisassembleByteSet(bytes), "\r\ndb 0xb8\r\ndb 0x01\r\n");
}

// Targets and all, in a process of its own: the listing depends on nothing
// but the bytes.
constexpr char kTwoProcessLiteral[] = "{235,254,232,0,0,0,0,116,248,102,233,0,128,15,4}";
constexpr char kListingFileVariable[] = "VARNOCK_TEST_LISTING_FILE";

// Runs only as the second process of the test below, which names the file.
TEST(ListingInAnotherProcess, WritesTheListing) {
  const char* file = std::getenv(kListingFileVariable);
  if (!file)
    GTEST_SKIP() << "runs as the second process of SameLiteralReadsTheSameInAnotherProcess";
  MessageRecorder recorder;
  const std::optional<Text> listing = DisassembleCommand(kTwoProcessLiteral);
  ASSERT_TRUE(listing);
  std::ofstream(file, std::ios::binary) << *listing;
}

TEST_F(DisassembleTest, SameLiteralReadsTheSameInAnotherProcess) {
  const std::optional<Text> here = DisassembleCommand(kTwoProcessLiteral);
  EXPECT_EQ(here,
            "\r\njmp 0x00000000\r\ncall 0x00000007\r\nje 0x00000001\r\njmp 0x800d\r\n"
            "db 0x0f\r\ndb 0x04\r\n");

  const std::string file = TemporaryDirectoryPath() + "varnock-listing-test.txt";
  DeleteFileA(file.c_str());
  SetEnvironmentVariableA(kListingFileVariable, file.c_str());
  char program[MAX_PATH];
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  const HiddenChildRun run = RunHiddenChild(
      program, "disasm_test --gtest_filter=ListingInAnotherProcess.*", "", [](std::string_view) {});
  SetEnvironmentVariableA(kListingFileVariable, nullptr);
  ASSERT_EQ(run.outcome, HiddenChildRun::Outcome::kEnded);
  EXPECT_EQ(run.exitCode, 0u);
  std::ifstream in(file, std::ios::binary);
  const Text there{std::istreambuf_iterator<char>(in), {}};
  in.close();
  DeleteFileA(file.c_str());
  EXPECT_EQ(there, here);
}

}  // namespace
}  // namespace varnock
