/*
 * Runs ExtractNalUnit and DecodeNalUnitHeader over tables of small hand-written inputs, comparing
 * the result code and, for extraction, the payload and the consumed count.
 */
#include "video/h264/decoder/nal_unit.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(NalUnitTest, ExtractsUnitsOfAByteStream) {
  struct Case {
    const char *name;
    std::vector<uint8_t> data;
    uint32_t result;
    std::vector<uint8_t> payload; // header byte included
    uint32_t consumed;
  };
  const Case cases[] = {
      {"three-byte start code, next unit follows",
       {0, 0, 1, 0x67, 0x42, 0, 0, 1, 0x68},
       0,
       {0x67, 0x42},
       5},
      {"four-byte start code and trailing zeros",
       {0, 0, 0, 1, 0x68, 0xCE, 0, 0, 0, 0, 1, 0x65},
       0,
       {0x68, 0xCE},
       7},
      {"emulation prevention removed",
       {0, 0, 1, 0x65, 0, 0, 3, 1, 0x80},
       0,
       {0x65, 0, 0, 1, 0x80},
       9},
      {"unit without start code", {0x65, 0x88, 0, 0, 3, 2}, 0, {0x65, 0x88, 0, 0, 2}, 6},
      {"no start code in a byte stream", {0, 0, 0, 0, 0}, 1, {}, 5},
      {"three zeros inside a unit", {0, 0, 1, 0x65, 0, 0, 0, 7}, 1, {}, 8},
  };
  for (const Case &c : cases) {
    // Extraction rewrites its input, so it gets a copy and the table stays as written.
    std::vector<uint8_t> data = c.data;
    RbspReader reader;
    uint32_t consumed = 0;
    EXPECT_EQ(ExtractNalUnit(data.data(), static_cast<uint32_t>(data.size()), &reader, &consumed),
              c.result)
        << c.name;
    EXPECT_EQ(consumed, c.consumed) << c.name;
    // A refused unit has no defined payload to compare; consumed is checked above in both
    // outcomes.
    if (c.result == 0) {
      EXPECT_EQ(std::vector<uint8_t>(reader.start, reader.start + reader.length), c.payload)
          << c.name;
    }
  }
}

TEST(NalUnitTest, HeaderChecks) {
  struct Case {
    uint8_t byte;
    uint32_t result;
  };
  // 0x26 splits into 0, 01 and 00110, which is type 6 with nal_ref_idc 1 and is refused; 0x06 is
  // the same type with nal_ref_idc 0 and passes. 0x86 and 0xE5 have the top bit set and are
  // accepted too.
  const Case cases[] = {{0x65, 0}, {0x41, 0}, {0x05, 1}, {0x07, 1}, {0x86, 0},
                        {0x26, 1}, {0x06, 0}, {0x42, 1}, {0xE5, 0}};
  for (const Case &c : cases) {
    uint8_t bytes[] = {c.byte, 0x80};
    RbspReader reader;
    ResetReader(&reader, bytes, sizeof(bytes));
    NalUnitHeader header;
    EXPECT_EQ(DecodeNalUnitHeader(&reader, &header), c.result) << int{c.byte};
  }
}

} // namespace
