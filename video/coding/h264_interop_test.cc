// x264 streams through our H.264 receive path: each access unit packetised as RTP payloads
// (single NAL units, FU-A for the large ones), through the stream decoder's jitter buffer and
// decoder driver into the H.264 wrapper; the pictures are bit-exact with ffmpeg's H.264 decoder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/thread.h"
#include "video/coding/video_stream_decoder.h"
#include "video/h264/decoder/test_streams.h"

namespace webrtc {
namespace {

constexpr size_t kMaxPayload = 1000;
constexpr uint8_t kFuA = 28;

class PictureCollector : public VideoStreamDecoderObserver {
public:
  void DeliverDecodedFrame(VideoFrame *picture) override {
    pictures.insert(pictures.end(), picture->buffer, picture->buffer + picture->length);
    ++count;
  }
  std::vector<uint8_t> pictures;
  int count = 0;
};

// The RTP payloads of one NAL unit (without its start code).
std::vector<std::vector<uint8_t>> Payloads(const std::vector<uint8_t> &nal) {
  if (nal.size() <= kMaxPayload)
    return {nal};
  std::vector<std::vector<uint8_t>> payloads;
  const uint8_t indicator = static_cast<uint8_t>((nal[0] & 0xE0) | kFuA);
  const uint8_t type = nal[0] & 0x1F;
  for (size_t offset = 1; offset < nal.size(); offset += kMaxPayload - 2) {
    const size_t end = std::min(nal.size(), offset + kMaxPayload - 2);
    std::vector<uint8_t> payload = {indicator, type};
    if (offset == 1)
      payload[1] |= 0x80;
    if (end == nal.size())
      payload[1] |= 0x40;
    payload.insert(payload.end(), nal.begin() + offset, nal.begin() + end);
    payloads.push_back(payload);
  }
  return payloads;
}

std::vector<uint8_t> WithoutStartCode(const std::vector<uint8_t> &unit) {
  const size_t skip = unit.size() > 2 && unit[2] == 1 ? 3 : 4;
  return std::vector<uint8_t>(unit.begin() + skip, unit.end());
}

class H264InteropTest : public testing::Test {
protected:
  void SetUp() override {
    if (!HaveStreamTools())
      GTEST_SKIP() << "x264 or ffmpeg missing (Debian packages x264, ffmpeg)";
  }
};

TEST_F(H264InteropTest, X264StreamsThroughOurReceivePathMatchFfmpeg) {
  struct Case {
    const char *name;
    int width, height, frames;
    const char *options;
  } cases[] = {
      {"CIF, one picture a packet or more", 352, 288, 12, "--qp 24 --bframes 0 --keyint 6"},
      {"cropped 200 x 120", 200, 120, 8, "--qp 30 --bframes 0 --keyint 30"},
  };
  for (const Case &c : cases) {
    const std::vector<uint8_t> stream =
        EncodeWithX264(MakeSourceVideo(c.width, c.height, c.frames), c.width, c.height, c.options);
    ASSERT_FALSE(stream.empty()) << c.name;
    const std::vector<uint8_t> expected = DecodeWithFfmpeg(stream);
    ASSERT_FALSE(expected.empty()) << c.name;

    talk_base::AutoThread decoder_thread;
    PictureCollector channel;
    {
      VideoStreamDecoder decoder(1, &channel, &decoder_thread);
      // Access units: the parameter sets and SEI travel with the next picture's slice.
      std::vector<std::vector<uint8_t>> pending;
      uint16_t sequence_number = 100;
      uint32_t timestamp = 90000;
      int64_t now_ms = 50000;
      for (const std::vector<uint8_t> &unit : SplitNalUnits(stream)) {
        const std::vector<uint8_t> nal = WithoutStartCode(unit);
        const uint8_t type = nal[0] & 0x1F;
        for (const std::vector<uint8_t> &payload : Payloads(nal))
          pending.push_back(payload);
        if (type != 1 && type != 5)
          continue;
        for (size_t i = 0; i < pending.size(); ++i) {
          WebRtcRTPHeader header;
          header.payload_type = 122;
          header.sequence_number = sequence_number++;
          header.timestamp = timestamp;
          header.marker_bit = i + 1 == pending.size();
          header.codec_header.codec = kRtpVideoH264;
          header.codec_header.start_of_picture = i == 0;
          header.codec_header.frame_type = type == 5 ? kVideoFrameKey : kVideoFrameDelta;
          header.codec_header.picture_id = static_cast<int16_t>(timestamp / 3000);
          VideoStreamState state;
          decoder.IncomingPacket(pending[i].data(), pending[i].size(), header, now_ms, &state);
        }
        decoder_thread.ProcessMessages(0);
        pending.clear();
        timestamp += 3000;
        now_ms += 33;
      }
    }
    EXPECT_EQ(channel.count, c.frames) << c.name;
    EXPECT_EQ(channel.pictures.size(), expected.size()) << c.name;
    EXPECT_TRUE(channel.pictures == expected) << c.name << ": bit-exact with ffmpeg";
  }
}

} // namespace
} // namespace webrtc
