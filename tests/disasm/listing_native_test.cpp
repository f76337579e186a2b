// The listings of the disassemble command, decoded on the host by the
// decoding library compiled there.
#include <gtest/gtest.h>

#include "decoder/decoder.h"
#include "disasm/listing.h"
#include "tests/disasm/listing_cases.h"

namespace varnock {
namespace {

std::int32_t HostEntry(DisasmRecord* record) { return DecodeInstruction(*record); }

TEST(ListingNativeTest, ListsEveryByteWithTargetsFromTheFirst) {
  for (const cases::ListingCase& c : cases::kListings) {
    EXPECT_EQ(DecodeListing(HostEntry, ParseByteSetLiteral(c.literal)), c.listing) << c.literal;
  }
}

}  // namespace
}  // namespace varnock
