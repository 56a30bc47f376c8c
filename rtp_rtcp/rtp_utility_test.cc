/*
 * Checks the header parser, the NTP conversions, the big-endian helpers, the name comparison and
 * the RTCP test against hand-computed values. Most tests loop over a table of cases and print the
 * case with a failure. The packets are put together from FixedHeader, Concat and Bytes, so a row
 * shows its flags in byte 0 and its length as a sum of parts.
 */
#include "rtp_rtcp/rtp_utility.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace webrtc {
namespace {

// 12-byte fixed header: version 2, marker, payload type 96, sequence 0x1234, timestamp
// 0x01020304, SSRC 0xAABBCCDD; `first` replaces byte 0.
std::vector<uint8_t> FixedHeader(uint8_t first = 0x80) {
  return {first, 0xE0, 0x12, 0x34, 0x01, 0x02, 0x03, 0x04, 0xAA, 0xBB, 0xCC, 0xDD};
}

// `a` is taken by value and extended, so the caller's vector stays as it was and a result can be
// fed into the next call.
std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<uint8_t> Bytes(size_t count, uint8_t value) {
  return std::vector<uint8_t>(count, value);
}

TEST(RtpHeaderParserTest, ParsesOrRefusesEachLayout) {
  // The 4-byte extension header holds the profile 0xBEEB and a length of 2 words; with the 8 bytes
  // behind it the RTP header comes to 12 + 4 + 8 = 24 bytes.
  const std::vector<uint8_t> extension_2_words = {0xBE, 0xEB, 0x00, 0x02, 1, 2, 3, 4, 5, 6, 7, 8};
  // One word more than the parser stores, so the header length must grow to 12 + 4 + 12 = 28 while
  // the extension is reported as absent.
  const std::vector<uint8_t> extension_3_words = Concat({0x12, 0x34, 0x00, 0x03}, Bytes(12, 0x55));
  struct Case {
    const char *name;
    std::vector<uint8_t> packet;
    bool ok;
    // The defaults from here on let a refused packet's row stop after `ok`; these values are
    // compared just for packets that parse.
    uint16_t header_length = 0;
    uint8_t csrc_count = 0;
    uint8_t padding = 0;
    bool extension_present = false;
    uint16_t extension_length = 0;
  } cases[] = {
      {"11 bytes", Bytes(11, 0x80), false},
      {"first byte 0x7F", FixedHeader(0x7F), false},
      {"first byte 0xC0 (version 3)", FixedHeader(0xC0), false},
      {"first byte 0x80", FixedHeader(0x80), true, 12, 0, 0, false, 0},
      {"first byte 0xBF: all flags, CC 15, but short", Concat(FixedHeader(0xBF), Bytes(59, 0)),
       false},
      {"CC 15 in 72 bytes", Concat(FixedHeader(0x8F), Bytes(60, 1)), true, 72, 15, 0, false, 0},
      {"CC 15 in 71 bytes", Concat(FixedHeader(0x8F), Bytes(59, 1)), false},
      {"padding takes the last byte", Concat(FixedHeader(0xA0), {9, 9, 9, 3}), true, 12, 0, 3,
       false, 0},
      {"extension of 2 words stored", Concat(FixedHeader(0x90), extension_2_words), true, 24, 0, 0,
       true, 8},
      {"extension of 3 words counted, not stored", Concat(FixedHeader(0x90), extension_3_words),
       true, 28, 0, 0, false, 0},
      {"extension word missing", Concat(FixedHeader(0x90), {0xBE, 0xEB, 0x00}), false},
      {"extension shorter than its length",
       Concat(FixedHeader(0x90), {0xBE, 0xEB, 0x00, 0x02, 1, 2, 3, 4, 5, 6, 7}), false},
      {"empty extension", Concat(FixedHeader(0x90), {0xBE, 0xEB, 0x00, 0x00}), true, 16, 0, 0, true,
       0},
  };
  for (const Case &c : cases) {
    WebRtcRTPHeader header;
    // Stale values go in first, so that a parser that returned early without clearing the header
    // would be noticed, also for the refused packets.
    header.payload_type = 55;
    header.codec_header.picture_id = 7;
    const bool ok = ParseRtpHeader(c.packet.data(), c.packet.size(), &header);
    ASSERT_EQ(ok, c.ok) << c.name;
    // Cleared first, the codec fields at "none".
    EXPECT_EQ(header.codec_header.picture_id, -1) << c.name;
    EXPECT_EQ(header.codec_header.layer_index, -1) << c.name;
    if (!ok)
      continue;
    EXPECT_EQ(header.marker_bit, 1) << c.name;
    EXPECT_EQ(header.payload_type, 96) << c.name;
    EXPECT_EQ(header.sequence_number, 0x1234) << c.name;
    EXPECT_EQ(header.timestamp, 0x01020304u) << c.name;
    EXPECT_EQ(header.ssrc, 0xAABBCCDDu) << c.name;
    EXPECT_EQ(header.header_length, c.header_length) << c.name;
    EXPECT_EQ(header.csrc_count, c.csrc_count) << c.name;
    EXPECT_EQ(header.padding_length, c.padding) << c.name;
    EXPECT_EQ(header.extension_present, c.extension_present) << c.name;
    EXPECT_EQ(header.extension_length, c.extension_length) << c.name;
  }
}

TEST(RtpHeaderParserTest, StoresCsrcsAndExtensionBytes) {
  // 0x92 is version 2 with the extension bit and a CSRC count of 2. The header is then 12 + 8 + 4
  // + 4 = 28 bytes, and the extension is found only if both CSRCs are stepped over.
  std::vector<uint8_t> packet = FixedHeader(0x92);
  packet = Concat(packet, {0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE});
  packet = Concat(packet, {0xBE, 0xEB, 0x00, 0x01, 0x01, 0x02, 0x03, 0x04});
  WebRtcRTPHeader header;
  ASSERT_TRUE(ParseRtpHeader(packet.data(), packet.size(), &header));
  EXPECT_EQ(header.csrcs[0], 1u);
  EXPECT_EQ(header.csrcs[1], 0xFFFFFFFEu);
  EXPECT_EQ(header.extension_profile, 0xBEEB);
  EXPECT_EQ(header.header_length, 28);
  const uint8_t expected[] = {1, 2, 3, 4};
  EXPECT_EQ(std::memcmp(header.extension, expected, 4), 0);
}

// The fraction counts in units of 2^-32 seconds and is rounded down: 0xFFFFFFFF is just short of a
// second and gives 7999 ticks at 8000 Hz and 999 ms, not 8000 and 1000.
TEST(RtpUtilityTest, NtpConversions) {
  struct Case {
    uint32_t seconds;
    uint32_t fraction;
    uint32_t frequency;
    uint32_t rtp;
    uint32_t ms;
  } cases[] = {
      {10, 0x80000000u, 90000, 10 * 90000 + 45000, 10500},
      {0, 0xFFFFFFFFu, 8000, 7999, 999},
      {1, 0x40000000u, 48000, 48000 + 12000, 1250},
      // 32-bit wrap of both products.
      {3600000000u, 0, 90000, static_cast<uint32_t>(3600000000ull * 90000),
       static_cast<uint32_t>(3600000000ull * 1000)},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(NtpToRtp(c.seconds, c.fraction, c.frequency), c.rtp) << c.seconds;
    EXPECT_EQ(NtpToMs(c.seconds, c.fraction), c.ms) << c.seconds;
  }
  // The low half of the seconds, 0x5678, moves up and the high half of the fraction, 0x9ABC, fills
  // the space below it.
  EXPECT_EQ(NtpCompact(0x12345678, 0x9ABCDEF0), 0x56789ABCu);
}

TEST(RtpUtilityTest, BigEndianStoresAndLoads) {
  uint8_t buffer[4] = {};
  StoreBigEndian16(buffer, 0xBEEB);
  EXPECT_EQ(LoadBigEndian16(buffer), 0xBEEB);
  // The 24-bit store keeps the low three bytes: the 0x12 on top is dropped and 0x34 comes first.
  StoreBigEndian24(buffer, 0x12345678);
  EXPECT_EQ(buffer[0], 0x34);
  EXPECT_EQ(buffer[2], 0x78);
  StoreBigEndian32(buffer, 0xDEADBEEF);
  EXPECT_EQ(buffer[0], 0xDE);
  EXPECT_EQ(LoadBigEndian32(buffer), 0xDEADBEEFu);
}

// The two columns differ where `name` is longer than `looked_for`. An empty `looked_for` is a
// prefix of "cn" but not equal to it.
TEST(RtpUtilityTest, PayloadNames) {
  struct Case {
    const char *name;
    const char *looked_for;
    bool starts_with;
    bool equals;
  } cases[] = {
      {"G722", "g722", true, true},
      {"g7221", "g722", true, false},
      {"g72", "g722", false, false},
      {"VP8-x", "vp8", true, false},
      {"telephone-event", "Telephone-Event", true, true},
      {"", "cn", false, false},
      {"cn", "", true, false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(PayloadNameStartsWith(c.name, c.looked_for), c.starts_with)
        << c.name << " / " << c.looked_for;
    EXPECT_EQ(PayloadNameEquals(c.name, c.looked_for), c.equals) << c.name << " / " << c.looked_for;
  }
}

// The rows sit on both sides of the range's ends, 199 and 200, 207 and 208, besides the lone 192.
// 0x60 is payload type 96 without the marker.
TEST(RtpUtilityTest, TellsRtcpFromRtp) {
  struct Case {
    uint8_t second_byte;
    bool rtcp;
  } cases[] = {{192, true}, {199, false}, {200, true}, {207, true}, {208, false}, {0x60, false}};
  for (const Case &c : cases) {
    std::vector<uint8_t> packet = FixedHeader();
    packet[1] = c.second_byte;
    // Starts as true, so the RTCP rows show that the flag is really cleared.
    bool valid_rtp = true;
    WebRtcRTPHeader header;
    EXPECT_EQ(IsRtcpPacket(packet.data(), packet.size(), &valid_rtp, &header), c.rtcp)
        << int(c.second_byte);
    EXPECT_EQ(valid_rtp, !c.rtcp) << int(c.second_byte);
  }
  // Version 1 with a second byte of 0xE0, outside the RTCP values: neither RTCP nor a valid RTP
  // header, hence false in both results.
  std::vector<uint8_t> bad_version = FixedHeader(0x40);
  bool valid_rtp = true;
  WebRtcRTPHeader header;
  EXPECT_FALSE(IsRtcpPacket(bad_version.data(), bad_version.size(), &valid_rtp, &header));
  EXPECT_FALSE(valid_rtp);
}

} // namespace
} // namespace webrtc
