// Golden bytes of the call-record schema: defaults, closed enumerations and packed encodings
// that the backup file and the statistics service depend on.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "libvoip/src/call_stat/pb/call_rec.pb.h"

namespace {

using voip_stat_proto::CallRecord;
using voip_stat_proto::Event;
using voip_stat_proto::Histogram;

std::string Bytes(std::initializer_list<uint8_t> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST(CallRecSchema, FreshEventReadsItsDefaultsAndSerialisesToNothing) {
  Event event;
  EXPECT_EQ(event.type(), Event::TYPE_CALL_CREATED);
  EXPECT_EQ(event.local_candidate_type(), Event::CANDIDATE_KIND_1);
  EXPECT_EQ(event.remote_candidate_type(), Event::CANDIDATE_KIND_1);
  EXPECT_EQ(event.end_reason(), Event::END_REASON_1);
  EXPECT_EQ(event.local_network_type(), Event::NETWORK_TYPE_1);
  EXPECT_EQ(event.remote_network_type(), Event::NETWORK_TYPE_1);
  EXPECT_EQ(event.network_type(), Event::NETWORK_TYPE_1);
  EXPECT_FALSE(event.has_type() || event.has_end_reason() || event.has_network_type());
  EXPECT_EQ(event.ByteSizeLong(), 0u);
  EXPECT_EQ(event.SerializeAsString(), "");
}

TEST(CallRecSchema, TypeOutsideItsSetReadsAsAbsent) {
  for (uint8_t type : {uint8_t{51}, uint8_t{0}}) {
    Event event;
    ASSERT_TRUE(event.ParseFromString(Bytes({0x10, type}))) << int(type);
    EXPECT_FALSE(event.has_type()) << int(type);
    EXPECT_EQ(event.type(), Event::TYPE_CALL_CREATED) << int(type);
  }
  Event event;
  ASSERT_TRUE(event.ParseFromString(Bytes({0x10, 50})));
  EXPECT_EQ(event.type(), Event::TYPE_CUSTOM_TEXT);
}

TEST(CallRecSchema, CodecPayloadTypeOutsideItsSetReadsAsAbsent) {
  Event::CodecInfo codec;
  ASSERT_TRUE(codec.ParseFromString(Bytes({0x08, 0x01})));
  EXPECT_FALSE(codec.has_payload_type());
  ASSERT_TRUE(codec.ParseFromString(Bytes({0x08, 122})));
  EXPECT_EQ(codec.payload_type(), Event::CodecInfo::PAYLOAD_TYPE_122);
}

TEST(CallRecSchema, PacketSeriesIsOnePackedFieldOfLittleEndianFloats) {
  const float values[] = {1.5f, -2.0f, 0.25f, 1000.0f};
  Event::PacketStats stats;
  for (float value : values)
    stats.add_series_a(value);
  std::string expected = Bytes({98, 16});
  for (float value : values) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int shift = 0; shift < 32; shift += 8)
      expected.push_back(static_cast<char>((bits >> shift) & 0xFF));
  }
  EXPECT_EQ(stats.SerializeAsString(), expected);

  stats.clear_series_a();
  for (float value : values)
    stats.add_series_b(value);
  EXPECT_EQ(static_cast<uint8_t>(stats.SerializeAsString()[0]), 114);
}

TEST(CallRecSchema, NegativeHistogramValueIsATenByteVarint) {
  Histogram histogram;
  histogram.add_series_a(-1);
  EXPECT_EQ(histogram.SerializeAsString(),
            Bytes({18, 10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}));
  histogram.clear_series_a();
  histogram.add_series_b(3);
  EXPECT_EQ(histogram.SerializeAsString(), Bytes({26, 1, 3}));
}

TEST(CallRecSchema, PackedFieldsAreAlsoReadUnpacked) {
  Histogram histogram;
  ASSERT_TRUE(histogram.ParseFromString(Bytes({0x10, 7, 0x10, 9})));
  ASSERT_EQ(histogram.series_a_size(), 2);
  EXPECT_EQ(histogram.series_a(1), 9);
}

TEST(CallRecSchema, StartTimeKeepsItsCalendarLanes) {
  // 2019-03-25 10:20:30 UTC.
  const uint64_t start = (uint64_t{119} << 40) | (uint64_t{2} << 32) | (uint64_t{25} << 24) |
                         (uint64_t{10} << 16) | (uint64_t{20} << 8) | 30;
  CallRecord record;
  record.set_start_time(start);
  const std::string bytes = record.SerializeAsString();
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), Bytes({0xB8, 0x06})); // field 103, varint
  CallRecord read;
  ASSERT_TRUE(read.ParseFromString(bytes));
  const uint64_t lanes = read.start_time();
  EXPECT_EQ(lanes >> 40, 119u);
  EXPECT_EQ((lanes >> 32) & 0xFF, 2u);
  EXPECT_EQ((lanes >> 24) & 0xFF, 25u);
  EXPECT_EQ((lanes >> 16) & 0xFF, 10u);
  EXPECT_EQ((lanes >> 8) & 0xFF, 20u);
  EXPECT_EQ(lanes & 0xFF, 30u);
}

TEST(CallRecSchema, TypeNamesArePackageQualified) {
  EXPECT_EQ(CallRecord().GetTypeName(), "voip_stat_proto.CallRecord");
  EXPECT_EQ(Event::TransportMsgInfo::ConfPeerInfo().GetTypeName(),
            "voip_stat_proto.Event.TransportMsgInfo.ConfPeerInfo");
  EXPECT_EQ(Event::DeviceTypes().GetTypeName(), "voip_stat_proto.Event.DeviceTypes");
}

} // namespace
