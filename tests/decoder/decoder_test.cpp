// The decoding DLL through its export, as the program uses it: loaded by
// file name, `_Disasm@4` looked up by name, called with a zero-filled record
// whose Options are 0x10000.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "decoder/disasm_record.h"
#include "tests/decoder/decoder_cases.h"

namespace varnock {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The entry of the DLL, bound on first use and kept until the process ends.
DisasmEntry Entry() {
  static const DisasmEntry entry = [] {
    HMODULE module = LoadLibraryA(VARNOCK_DECODER_FILE);
    FARPROC entry = module ? GetProcAddress(module, kDisasmEntryName) : nullptr;
    // void (*)() first: the one function type any function pointer casts to
    // without a warning.
    return reinterpret_cast<DisasmEntry>(reinterpret_cast<void (*)()>(entry));
  }();
  return entry;
}

// A record as the program prepares it, followed by a sentinel that shows
// writes past the record's end.
struct RecordUnderTest {
  DisasmRecord record{};
  std::array<std::uint8_t, 64> after{};

  explicit RecordUnderTest(const std::uint8_t* bytes, std::uint64_t virtualAddr = 0,
                           std::uint32_t securityBlock = 0, std::uint32_t archi = 0) {
    record.EIP = reinterpret_cast<std::uintptr_t>(bytes);
    record.VirtualAddr = virtualAddr;
    record.SecurityBlock = securityBlock;
    record.Archi = archi;
    record.Options = kPrefixedNumeral;
    std::snprintf(record.CompleteInstr, sizeof record.CompleteInstr, "untouched");
    after.fill(0xA5);
  }

  // Calls the entry once and checks what every call keeps: nothing of the
  // record but CompleteInstr changes, nothing after it is written, and the
  // text is terminated within its 64 characters.
  std::int32_t Decode() {
    const RecordUnderTest before = *this;
    const std::int32_t result = Entry()(&record);
    const auto* now = reinterpret_cast<const std::uint8_t*>(this);
    const auto* was = reinterpret_cast<const std::uint8_t*>(&before);
    const std::size_t textBegin = offsetof(DisasmRecord, CompleteInstr);
    const std::size_t textEnd = textBegin + sizeof record.CompleteInstr;
    for (std::size_t i = 0; i < sizeof *this; ++i) {
      if ((i < textBegin || i >= textEnd) && now[i] != was[i]) {
        ADD_FAILURE() << "byte " << i << " of the record or after it was written";
        break;
      }
    }
    EXPECT_NE(std::memchr(record.CompleteInstr, '\0', sizeof record.CompleteInstr), nullptr);
    return result;
  }

  std::string Text() const {
    return std::string(record.CompleteInstr, strnlen(record.CompleteInstr, 64));
  }
};

// Decodes `bytes` instruction by instruction as the disassemble command
// does (no SecurityBlock, 15 zero bytes after a copy of them), and gives
// each call's text; a call that finds no known instruction ends the list.
std::vector<std::string> DecodeAll(const Bytes& bytes, std::uint64_t virtualAddr,
                                   std::uint32_t archi) {
  Bytes copy = bytes;
  copy.resize(bytes.size() + 15);
  std::vector<std::string> texts;
  std::size_t position = 0;
  while (position < bytes.size()) {
    const std::uint64_t address = virtualAddr ? virtualAddr + position : 0;
    RecordUnderTest call(copy.data() + position, address, 0, archi);
    const std::int32_t length = call.Decode();
    texts.push_back(call.Text());
    if (length == kUnknownOpcode) {
      return texts;
    }
    if (length <= 0 || length > 15) {
      ADD_FAILURE() << "result " << length << " at byte " << position;
      return texts;
    }
    position += static_cast<std::size_t>(length);
  }
  EXPECT_EQ(position, bytes.size()) << "the last instruction's length runs past the bytes";
  return texts;
}

// One call of the entry at VirtualAddr 0x401000, with 15 zero bytes after
// the instruction's, in the code of `archi` (the record's Archi).
struct OneCall {
  std::int32_t result;
  std::string text;
};

OneCall DecodeOne(const Bytes& bytes, std::uint32_t archi = 0) {
  Bytes copy = bytes;
  copy.resize(bytes.size() + 15);
  RecordUnderTest call(copy.data(), 0x401000, 0, archi);
  const std::int32_t result = call.Decode();
  return {result, call.Text()};
}

// Decodes each case's bytes at 0x401000 and checks its result and text.
void ExpectEachCase(const std::vector<cases::ReferenceCase>& cases) {
  ASSERT_NE(Entry(), nullptr) << VARNOCK_DECODER_FILE << " or its entry not found";
  for (const cases::ReferenceCase& c : cases) {
    SCOPED_TRACE(c.text);
    const OneCall call = DecodeOne(c.bytes, c.archi);
    EXPECT_EQ(call.result, c.length);
    EXPECT_EQ(call.text, c.text);
  }
}

TEST(DecoderTest, WritesTheReferenceTable) { ExpectEachCase(cases::kReferenceTable); }

TEST(DecoderTest, WritesEachEncodingByItsRule) { ExpectEachCase(cases::kEncodingRules); }

struct TextCase {
  Bytes bytes;
  std::vector<std::string> texts;  // one per instruction, before the program lowers them
  std::uint32_t archi = 0;
};

// The disassembler's edge cases, instruction by instruction as the program
// decodes them (VirtualAddr 0), and code of the other machine modes.
TEST(DecoderTest, DecodesTheDisassemblersEdgeCases) {
  const TextCase cases[] = {
      {{0x90, 0xC3}, {"nop ", "ret "}},
      {{0x0F, 0x04}, {"??? "}},
      {{0x90, 0x0F, 0x04, 0x90}, {"nop ", "??? "}},
      {{0x55, 0x8B, 0xEC}, {"push ebp", "mov ebp, esp"}},
      {{0x6A, 0x01}, {"push 0x00000001"}},
      {{0xB8, 0xEF, 0xBE, 0xAD, 0xDE}, {"mov eax, 0xDEADBEEF"}},
      // 16- and 64-bit code.
      {{0xB8, 0x34, 0x12}, {"mov ax, 0x1234"}, 16},
      {{0x8B, 0x47, 0x02}, {"mov ax, word ptr [bx+0x02]"}, 16},
      {{0x48, 0x89, 0xC8}, {"mov rax, rcx"}, 64},
      {{0x48, 0xB8, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11},
       {"mov rax, 0x1122334455667788"},
       64},
  };
  ASSERT_NE(Entry(), nullptr) << VARNOCK_DECODER_FILE << " or its entry not found";
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.texts.front());
    EXPECT_EQ(DecodeAll(c.bytes, 0, c.archi), c.texts);
  }
}

TEST(DecoderTest, ComputesTargetsFromEipWithoutVirtualAddr) {
  ASSERT_NE(Entry(), nullptr);
  Bytes call = {0xE8, 0x00, 0x00, 0x00, 0x00};
  call.resize(call.size() + 15);
  RecordUnderTest record(call.data());
  ASSERT_EQ(record.Decode(), 5);
  char expected[32];
  std::snprintf(expected, sizeof expected, "call 0x%08X",
                static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(call.data()) + 5));
  EXPECT_EQ(record.Text(), expected);
}

// The end of a readable page followed by an inaccessible one: any read past
// the bytes placed there faults.
class PageEnd {
 public:
  PageEnd() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    pageSize_ = info.dwPageSize;
    base_ = static_cast<std::uint8_t*>(
        VirtualAlloc(nullptr, 2 * pageSize_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old = 0;
    if (base_ && !VirtualProtect(base_ + pageSize_, pageSize_, PAGE_NOACCESS, &old)) {
      VirtualFree(base_, 0, MEM_RELEASE);
      base_ = nullptr;
    }
  }
  ~PageEnd() {
    if (base_) {
      VirtualFree(base_, 0, MEM_RELEASE);
    }
  }
  PageEnd(const PageEnd&) = delete;
  PageEnd& operator=(const PageEnd&) = delete;

  bool ok() const { return base_ != nullptr; }

  // Copies the first `count` bytes so that they end at the page boundary.
  const std::uint8_t* Place(const Bytes& bytes, std::size_t count) {
    std::uint8_t* start = base_ + pageSize_ - count;
    std::memcpy(start, bytes.data(), count);
    return start;
  }

 private:
  std::uint8_t* base_ = nullptr;
  std::size_t pageSize_ = 0;
};

struct BoundCase {
  Bytes bytes;
  std::uint32_t securityBlock;  // also the bytes readable before the page ends; 0: all of them
  std::int32_t result;
};

TEST(DecoderTest, ReadsNothingPastTheInstructionOrTheSecurityBlock) {
  ASSERT_NE(Entry(), nullptr);
  PageEnd page;
  ASSERT_TRUE(page.ok());
  const Bytes call = {0xE8, 0x00, 0x00, 0x00, 0x00};
  const BoundCase cases[] = {
      {{0x90}, 0, 1},
      {call, 0, 5},
      {{0x0F, 0x04}, 0, kUnknownOpcode},
      {{0x90}, 1, 1},
      {call, 5, 5},            // ends exactly at the block
      {call, 4, kOutOfBlock},  // one byte past it
      {call, 100, 5},          // a block beyond 15 bytes limits nothing
      {{0x0F, 0x04}, 1, kOutOfBlock},
      {{0x0F, 0x04}, 2, kUnknownOpcode},
      {{0xC5, 0xF8, 0x77}, 1, kOutOfBlock},  // VEX or les: the second byte decides
      {{0x66, 0x66, 0x66, 0xB8, 0x34, 0x12}, 5, kOutOfBlock},
  };
  for (const BoundCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "first byte " << int{c.bytes[0]} << ", block " << c.securityBlock);
    const std::size_t readable = c.securityBlock == 0
                                     ? c.bytes.size()
                                     : std::min<std::size_t>(c.securityBlock, c.bytes.size());
    RecordUnderTest record(page.Place(c.bytes, readable), 0, c.securityBlock);
    EXPECT_EQ(record.Decode(), c.result);
    if (c.result == kOutOfBlock) {
      EXPECT_EQ(record.Text(), "untouched");
    }
  }
}

TEST(DecoderTest, CutsTextsLongerThanTheRecordHolds) {
  ASSERT_NE(Entry(), nullptr);
  for (const cases::ReferenceCase& c : cases::kLongTexts) {
    SCOPED_TRACE(c.text);
    const OneCall call = DecodeOne(c.bytes);
    EXPECT_EQ(call.result, c.length);
    EXPECT_EQ(call.text, std::string(c.text).substr(0, 63));
  }
}

// The names in the export directory of a loaded image, read from its PE
// headers.
std::vector<std::string> ExportedNames(HMODULE module) {
  const auto* base = reinterpret_cast<const std::uint8_t*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& entry =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  std::vector<std::string> names;
  if (entry.Size == 0) {
    return names;
  }
  const auto* exports =
      reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
  const auto* nameOffsets = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    names.emplace_back(reinterpret_cast<const char*>(base + nameOffsets[i]));
  }
  return names;
}

TEST(DecoderTest, ExportsTheEntryAndTheVersionItAnswersTo) {
  HMODULE module = LoadLibraryA(VARNOCK_DECODER_FILE);
  ASSERT_NE(module, nullptr);
  const std::vector<std::string> expected = {kRevisionEntryName, kVersionEntryName,
                                             kDisasmEntryName};
  EXPECT_EQ(ExportedNames(module), expected);  // the directory keeps its names sorted

  const struct {
    const char* entry;
    const char* text;
  } versions[] = {{kVersionEntryName, "4.1"}, {kRevisionEntryName, "172"}};
  for (const auto& version : versions) {
    SCOPED_TRACE(version.entry);
    FARPROC address = GetProcAddress(module, version.entry);
    ASSERT_NE(address, nullptr);
    const auto entry = reinterpret_cast<VersionEntry>(reinterpret_cast<void (*)()>(address));
    const char* first = entry();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, version.text);
    EXPECT_EQ(entry(), first);  // one constant string, not a buffer filled anew
  }
}

}  // namespace
}  // namespace varnock
