#include <gtest/gtest.h>

#include <vector>

#include "testing/test_pattern.h"
#include "video/coding/h264_decoder.h"
#include "video/coding/h264_encoder.h"
#include "video/coding/test_nal_units.h"

namespace webrtc {
namespace {

// Annex-B access units of our encoder, `count` pictures of width x height.
std::vector<std::vector<uint8_t>> EncodeStream(uint32_t width, uint32_t height, uint32_t count,
                                               int32_t instance = 0) {
  struct Collector : VideoEncoderObserver {
    void OnEncoded(const EncodedImage &, const uint8_t *data, size_t length,
                   const RTPFragmentationHeader *) override {
      units.emplace_back(data, data + length);
    }
    std::vector<std::vector<uint8_t>> units;
  } collector;
  H264Encoder encoder(&collector);
  VideoCodec settings;
  settings.width = static_cast<uint16_t>(width);
  settings.height = static_cast<uint16_t>(height);
  settings.maxFramerate = 30;
  settings.maxBitrate = 1500;
  settings.complexity = -6;
  EXPECT_TRUE(encoder.InitEncode(settings, instance));
  EXPECT_TRUE(encoder.SetRates(1500, 30, 0));
  for (uint32_t i = 0; i < count; ++i)
    EXPECT_EQ(encoder.Encode(0, TestPatternFrame(width, height, i)), 0);
  return collector.units;
}

std::vector<std::vector<uint8_t>> NalUnits(const std::vector<uint8_t> &access_unit) {
  return TestNalUnits(access_unit.data(), access_unit.size());
}

// The jitter buffer's layout: each RTP payload (here one NAL unit) behind a 2-byte length.
std::vector<uint8_t> Prefixed(const std::vector<std::vector<uint8_t>> &payloads) {
  std::vector<uint8_t> frame;
  for (const std::vector<uint8_t> &payload : payloads) {
    frame.push_back(static_cast<uint8_t>(payload.size() >> 8));
    frame.push_back(static_cast<uint8_t>(payload.size()));
    frame.insert(frame.end(), payload.begin(), payload.end());
  }
  return frame;
}

VCMEncodedFrame Received(std::vector<uint8_t> &bytes, uint32_t timestamp) {
  VCMEncodedFrame frame;
  frame.buffer = bytes.data();
  frame.length = bytes.size();
  frame.size = bytes.size();
  frame.timestamp = timestamp;
  frame.payload_type = 122;
  return frame;
}

TEST(H264CodecTest, OurStreamDecodesPictureForPicture) {
  const uint32_t width = 96, height = 64;
  const auto stream = EncodeStream(width, height, 5);
  ASSERT_EQ(stream.size(), 5u);
  H264Decoder decoder;
  ASSERT_TRUE(decoder.InitDecode());
  for (uint32_t i = 0; i < stream.size(); ++i) {
    std::vector<uint8_t> bytes = Prefixed(NalUnits(stream[i]));
    VideoFrame *picture = nullptr;
    bool damaged = true;
    ASSERT_TRUE(decoder.Decode(Received(bytes, 3000 * i), &picture, &damaged)) << i;
    ASSERT_NE(picture, nullptr) << i;
    EXPECT_FALSE(damaged) << i;
    EXPECT_EQ(picture->width, width);
    EXPECT_EQ(picture->height, height);
    EXPECT_EQ(picture->timestamp, 3000 * i);
    EXPECT_GT(I420Psnr(TestPatternFrame(width, height, i), *picture), 28.0) << i;
  }
  EXPECT_EQ(decoder.instances_created(), 1);
}

TEST(H264DecoderTest, UnitAfterThePictureKeepsTheFrameDecoded) {
  const auto stream = EncodeStream(96, 64, 1);
  std::vector<std::vector<uint8_t>> payloads = NalUnits(stream[0]);
  payloads.push_back({0x0C, 0xFF, 0x80}); // filler data after the slice
  std::vector<uint8_t> bytes = Prefixed(payloads);
  H264Decoder decoder;
  ASSERT_TRUE(decoder.InitDecode());
  VideoFrame *picture = nullptr;
  bool damaged = false;
  EXPECT_TRUE(decoder.Decode(Received(bytes, 0), &picture, &damaged));
  EXPECT_NE(picture, nullptr);
}

TEST(H264DecoderTest, UnitsThatDoNotLieInsideTheFrameFail) {
  const auto stream = EncodeStream(96, 64, 1);
  const std::vector<uint8_t> good = Prefixed(NalUnits(stream[0]));
  struct Case {
    const char *name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"first unit of length 2", {0, 2, 0x65, 0x88}},
      {"length past the end", {0, 9, 0x65, 0x88, 0x84}},
      {"a lone length byte after a good unit", good},
      {"empty", {}},
  };
  cases[2].bytes.push_back(0);
  for (Case &c : cases) {
    H264Decoder decoder;
    ASSERT_TRUE(decoder.InitDecode());
    VideoFrame *picture = nullptr;
    bool damaged = false;
    EXPECT_FALSE(decoder.Decode(Received(c.bytes, 0), &picture, &damaged)) << c.name;
    EXPECT_EQ(picture, nullptr) << c.name;
  }
  H264Decoder uninitialised;
  std::vector<uint8_t> bytes = good;
  VideoFrame *picture = nullptr;
  bool damaged = false;
  EXPECT_FALSE(uninitialised.Decode(Received(bytes, 0), &picture, &damaged));
}

TEST(H264DecoderTest, ChangedSequenceParameterSetRestartsTheDecoderAndTheSameOneDoesNot) {
  // A restarted encoder (another instance number) sends another parameter set.
  const auto first = EncodeStream(96, 64, 2, 0);
  const auto same = EncodeStream(96, 64, 1, 0);
  const auto other = EncodeStream(96, 64, 1, 5);
  H264Decoder decoder;
  ASSERT_TRUE(decoder.InitDecode());
  const std::vector<const std::vector<uint8_t> *> units = {&first[0], &first[1], &same[0],
                                                           &other[0]};
  const int instances[] = {1, 1, 1, 2};
  for (size_t i = 0; i < units.size(); ++i) {
    std::vector<uint8_t> bytes = Prefixed(NalUnits(*units[i]));
    VideoFrame *picture = nullptr;
    bool damaged = false;
    EXPECT_TRUE(
        decoder.Decode(Received(bytes, 3000 * static_cast<uint32_t>(i)), &picture, &damaged))
        << i;
    EXPECT_NE(picture, nullptr) << i;
    EXPECT_EQ(decoder.instances_created(), instances[i]) << i;
  }
}

TEST(H264DecoderTest, SizeChangeInOneFrameGivesEachPictureItsOwnSize) {
  // The last picture of a 96 x 64 stream and the first of a 160 x 128 one in the same frame:
  // the small picture comes out once the large parameter sets are known, and is copied at its
  // own size (ASan reports a copy sized by the stream information).
  const auto small = EncodeStream(96, 64, 1);
  const auto large = EncodeStream(160, 128, 1, 3);
  std::vector<std::vector<uint8_t>> payloads = NalUnits(small[0]);
  for (const std::vector<uint8_t> &unit : NalUnits(large[0]))
    payloads.push_back(unit);
  std::vector<uint8_t> bytes = Prefixed(payloads);
  H264Decoder decoder;
  ASSERT_TRUE(decoder.InitDecode());
  VideoFrame *picture = nullptr;
  bool damaged = false;
  ASSERT_TRUE(decoder.Decode(Received(bytes, 0), &picture, &damaged));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->width, 160u);
  EXPECT_EQ(picture->height, 128u);
  EXPECT_EQ(picture->length, 160u * 128u * 3 / 2);
}

} // namespace
} // namespace webrtc
