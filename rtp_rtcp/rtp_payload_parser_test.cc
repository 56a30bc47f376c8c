// The audio and video payload parsers on hand-made payloads, malformed ones included.
#include <vector>

#include <gtest/gtest.h>

#include "media/video_frame_type.h"
#include "rtp_rtcp/rtp_receiver_audio.h"
#include "rtp_rtcp/rtp_receiver_video.h"

namespace webrtc {
namespace {

struct VideoCase {
  const char *name;
  int32_t kind;
  std::vector<uint8_t> payload;
  int32_t result;
  int32_t frame_type = 0;
  uint8_t start_of_picture = 0;
  int16_t picture_id = -1;
  int16_t layer_index = -1;
  size_t delivered = 0; // bytes delivered from the payload's end
};

// NAL headers: SPS 0x67, PPS 0x68, IDR 0x65, non-IDR slice 0x41; FU indicator 0x7C (NRI 3).
TEST(VideoPayloadParserTest, ClassifiesOrRefusesEachPayload) {
  const int32_t h264 = kRtpVideoKindH264;
  const int32_t vp8 = kRtpVideoKindVp8;
  const VideoCase cases[] = {
      {"H.264 STAP-A of SPS, PPS and IDR",
       h264,
       {0x78, 0, 2, 0x67, 1, 0, 2, 0x68, 2, 0, 3, 0x65, 0x88, 3},
       0,
       kVideoFrameKey,
       1,
       -1,
       -1,
       14},
      {"H.264 STAP-A of two slices",
       h264,
       {0x78, 0, 2, 0x41, 0x80, 0, 2, 0x41, 0x00},
       0,
       kVideoFrameDelta,
       1,
       -1,
       -1,
       9},
      {"H.264 FU-A start of a slice at macroblock 0",
       h264,
       {0x7C, 0x81, 0x80, 9},
       0,
       kVideoFrameDelta,
       1,
       -1,
       -1,
       4},
      {"H.264 FU-A start of a slice further down",
       h264,
       {0x7C, 0x81, 0x40, 9},
       0,
       kVideoFrameDelta,
       0,
       -1,
       -1,
       4},
      {"H.264 FU-A of an IDR slice", h264, {0x7C, 0x85, 0x80, 9}, 0, kVideoFrameKey, 0, -1, -1, 4},
      {"H.264 single SPS", h264, {0x67, 0x42, 0x00}, 0, kVideoFrameKey, 1, -1, -1, 3},
      {"H.264 single slice at macroblock 0", h264, {0x41, 0x9A}, 0, kVideoFrameDelta, 1, -1, -1, 2},
      {"H.264 NAL type 0", h264, {0x00, 1}, -1},
      {"H.264 NAL type 25", h264, {0x19, 1}, -1},
      {"H.264 NAL type 29", h264, {0x1D, 1, 2}, -1},
      {"H.264 empty", h264, {}, -1},
      {"H.264 FU-A without FU header", h264, {0x7C}, -1},
      {"H.264 FU-A without first slice byte", h264, {0x7C, 0x81}, -1},
      {"H.264 STAP-A without a unit size", h264, {0x78}, -1},
      {"H.264 STAP-A with half a unit size", h264, {0x78, 0}, -1},
      {"H.264 STAP-A unit past the end", h264, {0x78, 0, 5, 0x67, 1}, -1},
      {"H.264 STAP-A second unit byte past the end", h264, {0x78, 0, 1, 0x67, 0, 1}, -1},
      {"H.264 STAP-A unit size 0", h264, {0x78, 0, 0}, -1},
      {"H.264 single slice without slice header", h264, {0x41}, -1},
      {"VP8 key frame, 15-bit picture id",
       vp8,
       {0x90, 0x80, 0x80 | 0x01, 0x2C, 0x00, 0x00, 0x00, 0x9D, 0x01, 0x2A, 0x40, 0x01, 0xF0, 0x00},
       0,
       kVideoFrameKey,
       1,
       300,
       -1,
       10},
      {"VP8 delta, 7-bit picture id, key index 3",
       vp8,
       {0x90, 0x90, 0x05, 0x03, 0x01},
       0,
       kVideoFrameDelta,
       1,
       5,
       3,
       1},
      {"VP8 golden: layer sync, TID 0, key index",
       vp8,
       {0x80, 0xB0, 0x05, 0x23, 0x01},
       0,
       kVideoFrameGolden,
       0,
       5,
       3,
       1},
      {"VP8 second partition", vp8, {0x12, 0x00, 0x01}, 0, kVideoFrameDelta, 0, -1, -1, 2},
      {"VP8 empty", vp8, {}, -1},
      {"VP8 descriptor only", vp8, {0x90, 0x80, 0x05}, -1},
      {"VP8 extension byte missing", vp8, {0x80}, -1},
      {"VP8 long picture id cut", vp8, {0x90, 0x80, 0x81}, -1},
      {"VP8 TL0PICIDX missing", vp8, {0x90, 0x40}, -1},
      {"VP8 TID byte missing", vp8, {0x90, 0x20}, -1},
      {"VP8 key frame shorter than its size fields", vp8, {0x10, 0x00, 0x00, 0x00, 0x9D, 0x01}, -1},
      {"unknown kind", 7, {1, 2, 3}, -1},
      {"no kind: delivered as a key frame",
       kRtpVideoKindNone,
       {1, 2, 3},
       0,
       kVideoFrameKey,
       0,
       -1,
       -1,
       3},
  };
  for (const VideoCase &c : cases) {
    WebRtcRTPHeader header;
    const uint8_t *out = nullptr;
    size_t out_length = 99;
    const int32_t result = ParseVideoPayload(&header, c.payload.data(), c.payload.size(), c.kind,
                                             false, &out, &out_length);
    ASSERT_EQ(result, c.result) << c.name;
    if (result != 0) {
      EXPECT_EQ(out_length, 0u) << c.name;
      continue;
    }
    EXPECT_EQ(header.codec_header.frame_type, c.frame_type) << c.name;
    EXPECT_EQ(header.codec_header.start_of_picture, c.start_of_picture) << c.name;
    EXPECT_EQ(header.codec_header.picture_id, c.picture_id) << c.name;
    EXPECT_EQ(header.codec_header.layer_index, c.layer_index) << c.name;
    ASSERT_EQ(out_length, c.delivered) << c.name;
    EXPECT_EQ(out + out_length, c.payload.data() + c.payload.size()) << c.name;
  }
}

TEST(VideoPayloadParserTest, ReadsTheH264ExtensionAndTheVp8FrameSize) {
  WebRtcRTPHeader header;
  header.extension_present = true;
  header.extension_profile = 0xBEEB;
  header.extension_length = 4;
  const uint8_t extension[4] = {0x01, 0x02, 3 << 3 | 0x04 | 0x02, 0x40};
  std::copy(extension, extension + 4, header.extension);
  const uint8_t slice[] = {0x41, 0x80};
  const uint8_t *out = nullptr;
  size_t out_length = 0;
  ASSERT_EQ(
      ParseVideoPayload(&header, slice, sizeof(slice), kRtpVideoKindH264, false, &out, &out_length),
      0);
  EXPECT_EQ(header.codec_header.codec, kRtpVideoH264);
  EXPECT_EQ(header.codec_header.picture_id, 0x0102);
  EXPECT_EQ(header.codec_header.layer_index, 3);
  EXPECT_EQ(header.codec_header.frame_type, kVideoFrameGolden);
  EXPECT_EQ(header.codec_header.extension_flags[0], 1);
  EXPECT_EQ(header.codec_header.extension_flags[1], 0);
  EXPECT_EQ(header.codec_header.extension_byte, 0x40);

  // 320x240 key frame.
  WebRtcRTPHeader vp8_header;
  const uint8_t key[] = {0x10, 0x00, 0x00, 0x00, 0x9D, 0x01, 0x2A, 0x40, 0x01, 0xF0, 0x00};
  ASSERT_EQ(
      ParseVideoPayload(&vp8_header, key, sizeof(key), kRtpVideoKindVp8, false, &out, &out_length),
      0);
  EXPECT_EQ(vp8_header.codec_header.width, 320);
  EXPECT_EQ(vp8_header.codec_header.height, 240);
  EXPECT_EQ(vp8_header.codec_header.codec, kRtpVideoVp8);
}

TEST(VideoPayloadParserTest, RefusesRedAndNamesItDoesNotKnow) {
  WebRtcRTPHeader header;
  const uint8_t slice[] = {0x41, 0x80};
  const uint8_t *out = nullptr;
  size_t out_length = 0;
  EXPECT_EQ(
      ParseVideoPayload(&header, slice, sizeof(slice), kRtpVideoKindH264, true, &out, &out_length),
      -1);
  EXPECT_EQ(MakeVideoPayload("ULPFEC"), nullptr);
  ASSERT_NE(MakeVideoPayload("VP8-extra"), nullptr);
  EXPECT_EQ(MakeVideoPayload("h264")->codec.video_kind, kRtpVideoKindH264);
}

TEST(AudioPayloadParserTest, EventsChannelsAndRed) {
  RTPReceiverAudio audio;
  ASSERT_NE(audio.MakeAudioPayload("telephone-event", 106, 8000, 1, 0), nullptr);
  ASSERT_NE(audio.MakeAudioPayload("CN", 13, 8000, 1, 0), nullptr);
  RtpCodecInfo mono;
  mono.frequency = 16000;
  mono.channels = 1;
  RtpCodecInfo stereo = mono;
  stereo.channels = 2;

  struct Case {
    const char *name;
    uint8_t payload_type;
    std::vector<uint8_t> payload;
    const RtpCodecInfo &codec;
    bool red;
    int32_t result;
    size_t delivered;
    uint8_t delivered_type;
    bool comfort_noise;
  } cases[] = {
      {"event of 6 bytes", 106, {1, 0, 0, 1, 2, 0}, mono, false, -1, 0, 106, false},
      {"events, 4 bytes each", 106, {1, 0, 0, 1, 2, 0x80, 0, 1}, mono, false, 0, 0, 106, false},
      {"stereo payload", 11, {1, 2, 3, 4}, stereo, false, -1, 0, 11, false},
      {"mono payload", 11, {1, 2, 3, 4}, mono, false, 0, 4, 11, false},
      {"single-block RED", 127, {0, 9, 9, 9}, mono, true, 0, 3, 0, false},
      {"RED with a redundant block is delivered whole",
       127,
       {0x80, 0, 0, 0, 0},
       mono,
       true,
       0,
       5,
       127,
       false},
      {"comfort noise", 13, {40}, mono, false, 0, 1, 13, true},
      {"empty", 11, {}, mono, false, 0, 0, 11, false},
  };
  for (const Case &c : cases) {
    WebRtcRTPHeader header;
    header.payload_type = c.payload_type;
    header.codec_header.comfort_noise = true;
    const uint8_t *out = nullptr;
    size_t out_length = 99;
    ASSERT_EQ(audio.ParseAudioPayload(&header, c.payload.data(), c.payload.size(), c.codec, c.red,
                                      &out, &out_length),
              c.result)
        << c.name;
    EXPECT_EQ(out_length, c.delivered) << c.name;
    EXPECT_EQ(header.payload_type, c.delivered_type) << c.name;
    EXPECT_EQ(header.codec_header.comfort_noise, c.comfort_noise) << c.name;
  }
  // Event 1 started and event 2 ended; an event list of 48 bytes reads only the first 10.
  EXPECT_EQ(audio.EventsInProgress(), std::set<uint8_t>({1}));
  std::vector<uint8_t> many;
  for (uint8_t event = 0; event < 12; ++event)
    many.insert(many.end(), {static_cast<uint8_t>(20 + event), 0, 0, 1});
  WebRtcRTPHeader header;
  header.payload_type = 106;
  const uint8_t *out = nullptr;
  size_t out_length = 0;
  ASSERT_EQ(
      audio.ParseAudioPayload(&header, many.data(), many.size(), mono, false, &out, &out_length),
      0);
  EXPECT_EQ(audio.EventsInProgress().size(), 11u);
  EXPECT_EQ(audio.EventsInProgress().count(30), 0u);
}

} // namespace
} // namespace webrtc
