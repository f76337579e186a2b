// Any bytes, any SecurityBlock, Archi and VirtualAddr through the host build
// of the decoding library, Zydis included. The bytes a call may read (the
// block, or 15 without one) end where an inaccessible page begins, so a read
// past them faults; the record sits alone on the heap, so ASan sees any write
// past it. Every call must keep the entry's contract: a result of -1, 0 or a
// length the bytes hold, a terminated printable text of at most 63
// characters, and nothing of the record written but that text and its
// terminator.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

#include "decoder/decoder.h"

namespace {

constexpr std::size_t kLongestInstruction = 15;
constexpr std::uint8_t kFill = 0xA5;  // what the record holds before a call

#define FUZZ_CHECK(condition)                                        \
  do {                                                               \
    if (!(condition)) {                                              \
      std::fprintf(stderr, "decoder_fuzz: %s failed\n", #condition); \
      std::abort();                                                  \
    }                                                                \
  } while (false)

class PageEnd {
 public:
  PageEnd() : page_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
    void* pages =
        mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    FUZZ_CHECK(pages != MAP_FAILED);
    base_ = static_cast<std::uint8_t*>(pages);
    FUZZ_CHECK(mprotect(base_ + page_, page_, PROT_NONE) == 0);
  }

  // Copies `count` bytes so that they end at the inaccessible page.
  const std::uint8_t* Place(const std::uint8_t* bytes, std::size_t count) {
    std::uint8_t* start = base_ + page_ - count;
    std::memcpy(start, bytes, count);
    return start;
  }

 private:
  std::size_t page_;
  std::uint8_t* base_ = nullptr;
};

PageEnd& Page() {
  static PageEnd page;
  return page;
}

struct Input {
  std::uint32_t archi;
  std::uint64_t virtual_address;
  std::uint32_t block;
};

struct Call {
  std::int32_t result;
  varnock::DisasmRecord record;  // as the call left it
};

bool SameRecord(const varnock::DisasmRecord& a, const varnock::DisasmRecord& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// One call over `count` bytes at the page end with `block` as SecurityBlock,
// checked for what every call keeps.
Call Decode(const Input& input, const std::uint8_t* bytes, std::size_t count, std::uint32_t block) {
  // Every byte filled, CompleteInstr too: a text must bring its own
  // terminator, and a field the call writes shows against the fill.
  auto record = std::make_unique<varnock::DisasmRecord>();
  std::memset(record.get(), kFill, sizeof *record);
  record->EIP = reinterpret_cast<std::uintptr_t>(Page().Place(bytes, count));
  record->VirtualAddr = input.virtual_address;
  record->SecurityBlock = block;
  record->Archi = input.archi;
  record->Options = varnock::kPrefixedNumeral;
  const varnock::DisasmRecord before = *record;

  Call call{varnock::DecodeInstruction(*record), *record};
  const varnock::DisasmRecord& after = call.record;

  const std::size_t limit = std::min(count, kLongestInstruction);
  FUZZ_CHECK(call.result >= -1 && call.result <= static_cast<std::int32_t>(limit));

  constexpr std::size_t text_start = offsetof(varnock::DisasmRecord, CompleteInstr);
  constexpr std::size_t text_end = text_start + sizeof before.CompleteInstr;
  const auto* old_bytes = reinterpret_cast<const std::uint8_t*>(&before);
  const auto* new_bytes = reinterpret_cast<const std::uint8_t*>(&after);
  FUZZ_CHECK(std::memcmp(old_bytes, new_bytes, text_start) == 0);
  FUZZ_CHECK(std::memcmp(old_bytes + text_end, new_bytes + text_end, sizeof before - text_end) ==
             0);

  if (call.result == varnock::kOutOfBlock) {
    FUZZ_CHECK(block != 0 && block < kLongestInstruction);
    FUZZ_CHECK(SameRecord(before, after));
    return call;
  }
  const char* text = after.CompleteInstr;
  const void* terminator = std::memchr(text, '\0', sizeof after.CompleteInstr);
  FUZZ_CHECK(terminator != nullptr);  // so at most 63 characters
  for (const char* c = text; c != terminator; ++c) {
    FUZZ_CHECK(*c >= 0x20 && *c < 0x7F);  // printable ASCII only
  }
  // Nothing is written past the terminator.
  for (const char* c = static_cast<const char*>(terminator) + 1;
       c != text + sizeof after.CompleteInstr; ++c) {
    FUZZ_CHECK(static_cast<std::uint8_t>(*c) == kFill);
  }
  if (call.result == varnock::kUnknownOpcode) {
    FUZZ_CHECK(std::strcmp(text, "??? ") == 0);
  }
  return call;
}

// Decodes `count` bytes twice in a row: the entry keeps no state between
// calls, so both leave the same record.
Call DecodeTwice(const Input& input, const std::uint8_t* bytes, std::size_t count,
                 std::uint32_t block) {
  const Call first = Decode(input, bytes, count, block);
  const Call second = Decode(input, bytes, count, block);
  FUZZ_CHECK(second.result == first.result);
  FUZZ_CHECK(SameRecord(first.record, second.record));
  return first;
}

// Blocks from the input byte: 0 (no limit), 1 to 14 (a limit), and values at
// or past 15, which limit nothing, out to the largest.
std::uint32_t BlockFor(std::uint8_t selector) {
  static constexpr std::uint32_t kLarge[] = {15,         16,         255,       0x10000,
                                             0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
  if (selector < kLongestInstruction) {
    return selector;
  }
  return kLarge[selector % std::size(kLarge)];
}

}  // namespace

// Input: a byte choosing Archi (bits 0-2) and VirtualAddr (bits 3-4), a
// SecurityBlock byte, then the instruction bytes. Real code starts 02 00:
// 32-bit code at 0x401000, no block.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) {
    return 0;
  }
  // 16 and 64 choose those modes; any other value decodes 32-bit code.
  static constexpr std::uint32_t kArchis[] = {0, 16, 32, 64, 1, 48, 0x80000020, 0xFFFFFFFF};
  // 0: targets computed from where the bytes lie; the others near the ends
  // of the 32-bit and 64-bit address spaces.
  static constexpr std::uint64_t kAddresses[] = {0x401000, 0, 0xFFFFFFF0, 0xFFFFFFFFFFFFFFF8};
  const Input input{kArchis[data[0] & 7], kAddresses[(data[0] >> 3) & 3], BlockFor(data[1])};

  // The bytes the call may read, zero-filled where the input runs short.
  std::uint8_t bytes[kLongestInstruction] = {};
  const std::size_t readable =
      input.block != 0 && input.block < kLongestInstruction ? input.block : kLongestInstruction;
  std::memcpy(bytes, data + 2, std::min(size - 2, readable));

  const Call call = DecodeTwice(input, bytes, readable, input.block);
  if (call.result <= 0) {
    return 0;
  }
  // Exactly the instruction's bytes before the inaccessible page decode to
  // the same instruction, with no block (the entry reads only what the
  // instruction needs) and with a block that ends at it; a block one byte
  // shorter stops short of it.
  const auto length = static_cast<std::uint32_t>(call.result);
  const Call unbounded = DecodeTwice(input, bytes, length, 0);
  const Call exact = DecodeTwice(input, bytes, length, length);
  FUZZ_CHECK(unbounded.result == call.result);
  FUZZ_CHECK(exact.result == call.result);
  // Same place, same text; from another place too unless targets follow EIP.
  FUZZ_CHECK(std::strcmp(exact.record.CompleteInstr, unbounded.record.CompleteInstr) == 0);
  if (input.virtual_address != 0) {
    FUZZ_CHECK(std::strcmp(exact.record.CompleteInstr, call.record.CompleteInstr) == 0);
  }
  if (length > 1) {
    FUZZ_CHECK(Decode(input, bytes, length - 1, length - 1).result == varnock::kOutOfBlock);
  }
  return 0;
}
