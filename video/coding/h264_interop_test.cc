// x264 streams and our encoder's through our H.264 send and receive paths: each access unit
// packetised by our RTP writer, parsed by the RTP receiver, through the stream decoder's jitter
// buffer and decoder driver into the H.264 wrapper; the pictures are bit-exact with ffmpeg's
// H.264 decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/real_time_clock.h"
#include "base/thread.h"
#include "rtp_rtcp/rtp_receiver.h"
#include "rtp_rtcp/rtp_utility.h"
#include "rtp_rtcp/rtp_writer_video.h"
#include "testing/ffmpeg_tool.h"
#include "testing/temp_folder.h"
#include "testing/test_pattern.h"
#include "video/coding/generic_encoder.h"
#include "video/coding/test_encode_params.h"
#include "video/coding/test_nal_units.h"
#include "video/coding/video_stream_decoder.h"

namespace webrtc {
namespace {

// Appends the bytes of each delivered picture to one vector, in delivery order, so the result can
// be compared byte for byte with the raw yuv420p file ffmpeg writes. The bytes are copied during
// the call, and `count` tells a missing picture apart from a wrong one.
class PictureCollector : public VideoStreamDecoderObserver {
public:
  void DeliverDecodedFrame(VideoFrame *picture) override {
    pictures.insert(pictures.end(), picture->buffer, picture->buffer + picture->length);
    ++count;
  }
  std::vector<uint8_t> pictures;
  int count = 0;
};

// The NAL units of an Annex-B stream, without their start codes.
std::vector<std::vector<uint8_t>> NalUnits(const std::string &stream) {
  return TestNalUnits(reinterpret_cast<const uint8_t *>(stream.data()), stream.size());
}

// Our send and receive paths over an Annex-B stream: each access unit (the parameter sets and
// SEI travel with the next picture's slice) through our RTP writer (single NAL units, FU-A for
// the large ones), the RTP receiver's parser and the stream decoder.
void DecodeThroughReceivePath(const std::string &stream, PictureCollector *channel) {
  // A failed ASSERT in here ends just this helper; the calling test goes on to compare the
  // pictures collected so far. The decoder is declared after the thread it is given, so it is
  // destroyed first.
  RealTimeClock clock;
  RTPReceiver receiver(false, &clock);
  receiver.AddReceivePayload("H264", RtpWriterVideo::kH264PayloadType, 90000, 1, 0);
  RtpWriterVideo writer;
  talk_base::AutoThread decoder_thread;
  VideoStreamDecoder decoder(1, channel, &decoder_thread);
  std::string access_unit;
  EncodedFrameInfo info;
  info.key_frame_index = 31; // the first key frame makes it 0
  // Starting 36 short of the 16-bit end makes the number wrap within a longer stream: packets 1 to
  // 36 carry 65500 to 65535 and packet 37 carries 0.
  uint16_t sequence_number = 65500;
  uint32_t timestamp = 90000;
  int64_t now_ms = 50000;
  for (const std::vector<uint8_t> &nal : NalUnits(stream)) {
    // The low five bits of the first byte are the NAL unit type: 0x65 & 0x1F is 5, an IDR slice,
    // and 0x67 & 0x1F is 7, a sequence parameter set. The NAL unit must not be empty.
    const uint8_t type = nal[0] & 0x1F;
    // The length is passed because the literal begins with a zero byte; without it the append
    // would add nothing.
    access_unit.append("\0\0\0\1", 4);
    access_unit.append(nal.begin(), nal.end());
    // A slice closes the access unit, so this needs streams with one slice a picture: a second
    // slice would go out as a picture of its own with a later timestamp. Units after the last
    // slice are not sent.
    if (type != 1 && type != 5)
      continue;
    info.frame_type = type == 5 ? kVideoFrameKey : kVideoFrameDelta;
    // Counts key frames modulo 32: (31 + 1) & 31 is 0 for the first and 1 for the second.
    if (type == 5)
      info.key_frame_index = static_cast<uint16_t>((info.key_frame_index + 1) & 31);
    RtpPacketList packets;
    ASSERT_EQ(writer.Write(RtpWriterVideo::kH264PayloadType,
                           reinterpret_cast<const uint8_t *>(access_unit.data()),
                           access_unit.size(), nullptr, info, 1000, &packets),
              0);
    for (const auto &record : packets) {
      uint8_t *bytes = record->bytes;
      // Fills in the fixed RTP header before ParseRtpHeader reads the same bytes: version 2 in the
      // top bits, the marker bit beside the 7-bit payload type, then sequence number, timestamp
      // and SSRC in network byte order.
      bytes[0] |= 0x80;
      bytes[1] =
          static_cast<uint8_t>((record->marker ? 0x80 : 0) | RtpWriterVideo::kH264PayloadType);
      StoreBigEndian16(bytes + 2, sequence_number++);
      StoreBigEndian32(bytes + 4, timestamp);
      StoreBigEndian32(bytes + 8, 0x264);
      WebRtcRTPHeader header;
      ASSERT_TRUE(ParseRtpHeader(bytes, static_cast<size_t>(record->length), &header));
      bool changed = false;
      const uint8_t *payload = nullptr;
      size_t payload_length = 0;
      ASSERT_EQ(receiver.ReceivePacket(&header, bytes, static_cast<uint16_t>(record->length), 0,
                                       static_cast<uint32_t>(now_ms), &changed, &changed, &payload,
                                       &payload_length),
                0);
      // The state is not read and nothing is resent; the test relies on each packet being handed
      // over once and in order.
      VideoStreamState state;
      decoder.IncomingPacket(payload, payload_length, header, now_ms, &state);
    }
    // Runs what was queued for this thread without waiting for more, so the work of one access
    // unit is done before the next goes in.
    decoder_thread.ProcessMessages(0);
    access_unit.clear();
    ++info.picture_id;
    // 3000 ticks of the 90 kHz clock are 33.3 ms, one picture at 30 a second; the arrival clock
    // moves by 33 ms, so the two drift apart by only a third of a millisecond a picture.
    timestamp += 3000;
    now_ms += 33;
  }
}

class H264InteropTest : public testing::Test {
protected:
  void SetUp() override {
    if (!testing_media::FfmpegAvailable() || std::system("x264 --version >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "x264 or ffmpeg missing (Debian packages x264, ffmpeg)";
    ASSERT_FALSE(folder_.path().empty());
  }
  // x264's baseline stream of our test pattern.
  std::string X264Stream(int width, int height, int frames, const std::string &options) {
    std::string source;
    for (int i = 0; i < frames; ++i) {
      const VideoFrame frame = TestPatternFrame(width, height, static_cast<uint32_t>(i));
      source.append(reinterpret_cast<const char *>(frame.buffer), frame.length);
    }
    // EXPECT rather than ASSERT, which does not compile in a function that returns a value.
    EXPECT_TRUE(folder_.WriteFile("source.yuv", source));
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // Raw input has no header, so the colour format and size must be given. The file names are
    // joined straight to folder_.path(), which therefore has to end in a separator.
    const std::string command = "x264 --quiet --profile baseline " + options +
                                " --demuxer raw --input-csp i420 --input-res " + size + " -o '" +
                                folder_.path() + "stream.264' '" + folder_.path() +
                                "source.yuv' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return folder_.ReadFile("stream.264");
  }
  // Decodes whatever stream.264 holds at the time, so the stream under test must be written there
  // first.
  std::string FfmpegDecode() {
    EXPECT_TRUE(testing_media::RunFfmpeg("-f h264 -i '" + folder_.path() +
                                         "stream.264' -f rawvideo -pix_fmt yuv420p '" +
                                         folder_.path() + "ffmpeg.yuv'"));
    return folder_.ReadFile("ffmpeg.yuv");
  }

  talk_base::TempFolder folder_;
};

TEST_F(H264InteropTest, X264StreamsThroughOurReceivePathMatchFfmpeg) {
  // 200 x 120 is no multiple of 16: H.264 codes it as 208 x 128 with cropping, so the second case
  // needs the receive path to hand out 200 * 120 * 3 / 2 = 36000 bytes a picture. In the first, a
  // key frame interval of at most 6 over 12 pictures gives more than one key frame.
  struct Case {
    const char *name;
    int width, height, frames;
    const char *options;
  } cases[] = {
      {"CIF, one picture a packet or more", 352, 288, 12, "--qp 24 --bframes 0 --keyint 6"},
      {"cropped 200 x 120", 200, 120, 8, "--qp 30 --bframes 0 --keyint 30"},
  };
  for (const Case &c : cases) {
    const std::string stream = X264Stream(c.width, c.height, c.frames, c.options);
    ASSERT_FALSE(stream.empty()) << c.name;
    const std::string ffmpeg = FfmpegDecode();
    const std::vector<uint8_t> expected(ffmpeg.begin(), ffmpeg.end());
    // Two empty results would compare equal below, so an empty decode has to stop the test here.
    ASSERT_FALSE(expected.empty()) << c.name;

    PictureCollector channel;
    DecodeThroughReceivePath(stream, &channel);
    EXPECT_EQ(channel.count, c.frames) << c.name;
    EXPECT_EQ(channel.pictures.size(), expected.size()) << c.name;
    EXPECT_TRUE(channel.pictures == expected) << c.name << ": bit-exact with ffmpeg";
  }
}

// Joins the encoder's output into one stream and notes one type for each encoded picture, so
// `types.size()` is the number of pictures encoded. `last_picture_id` stays -1 until the first of
// them.
class AnnexBCollector : public GenericEncoderObserver {
public:
  void OnEncodedFrame(const EncodedFrameInfo &info, const EncodedImage &, const uint8_t *data,
                      size_t length, const RTPFragmentationHeader *) override {
    stream.append(reinterpret_cast<const char *>(data), length);
    types.push_back(info.frame_type);
    last_picture_id = info.picture_id;
  }
  std::string stream;
  std::vector<int32_t> types;
  int32_t last_picture_id = -1;
};

constexpr int kOurWidth = 176, kOurHeight = 144, kOurFrames = 30;

// Our encoder through the encoder driver at `kbps`, with a picture loss (answered from a
// long-term slot), an acknowledgement and a key-frame request; the source pictures go to
// `source`.
void OurStream(int kbps, std::string *source, AnnexBCollector *collector) {
  talk_base::AutoThread encoder_thread; // the driver encodes at once on the test's thread
  VCMGenericEncoder driver(collector, &encoder_thread, false, false, 0);
  driver.Start();
  driver.SetRoundTripTime(50);
  for (int i = 0; i < kOurFrames; ++i) {
    VideoEncodeParams params =
        TestEncodeParams(kVideoCodecH264, kOurWidth, kOurHeight, kbps, kbps * 3 / 2);
    params.key_frame_request = i == 24;
    // The acknowledgement comes four pictures before the loss, so an acknowledged picture exists
    // when the loss is reported.
    if (i == 8)
      driver.OnReferencePictureAck(0);
    // Encode() has already delivered the previous picture to the collector, so the id reported as
    // lost is that of picture 11.
    if (i == 12)
      driver.OnPictureLoss(collector->last_picture_id);
    VideoFrame frame = TestPatternFrame(kOurWidth, kOurHeight, static_cast<uint32_t>(i));
    frame.timestamp = 90000 + 3000 * static_cast<uint32_t>(i);
    // Kept before encoding, so the source holds a picture even if the driver were to drop it; the
    // comparisons need one encoded picture for each source picture.
    source->append(reinterpret_cast<const char *>(frame.buffer), frame.length);
    driver.Encode(params, &frame);
  }
  driver.Stop();
}

// Our encoder's stream: ffmpeg's H.264 decoder and our receive path give the same pictures.
TEST_F(H264InteropTest, OurEncodersStreamDecodesInFfmpegLikeInOurReceivePath) {
  std::string source;
  AnnexBCollector collector;
  OurStream(400, &source, &collector);
  ASSERT_EQ(collector.types.size(), static_cast<size_t>(kOurFrames));
  // Pictures 0 and 24; a loss answered with a key frame would make it 3.
  EXPECT_EQ(std::count(collector.types.begin(), collector.types.end(), kVideoFrameKey), 2);
  EXPECT_GE(std::count(collector.types.begin(), collector.types.end(), kVideoFrameGolden), 1)
      << "the picture loss";

  ASSERT_TRUE(folder_.WriteFile("stream.264", collector.stream));
  const std::string ffmpeg = FfmpegDecode();
  // A picture is 176 * 144 * 3 / 2 = 38016 bytes, so 30 of them make 1140480.
  ASSERT_EQ(ffmpeg.size(), source.size()) << "ffmpeg decodes every frame";
  PictureCollector channel;
  DecodeThroughReceivePath(collector.stream, &channel);
  EXPECT_EQ(channel.count, kOurFrames);
  EXPECT_TRUE(channel.pictures == std::vector<uint8_t>(ffmpeg.begin(), ffmpeg.end()))
      << "bit-exact with ffmpeg's H.264 decoder";
}

TEST_F(H264InteropTest, PsnrOfOurStreamMeasuredByFfmpegStaysAboveAFloorPerBitRate) {
  const struct {
    int kbps;
    double floor;
  } rates[] = {{100, 45}, {400, 48}, {1200, 48}}; // the quantiser's floor of 16 caps it near 51 dB
  for (const auto &rate : rates) {
    std::string source;
    AnnexBCollector collector;
    OurStream(rate.kbps, &source, &collector);
    ASSERT_TRUE(folder_.WriteFile("source.yuv", source));
    ASSERT_TRUE(folder_.WriteFile("stream.264", collector.stream));
    const double psnr =
        testing_media::FfmpegPsnr(folder_.path() + "source.yuv", kOurWidth, kOurHeight,
                                  "-f h264 -framerate 30 -i '" + folder_.path() + "stream.264'");
    // Printed on success too, so a drop that stays above the floor can still be seen.
    std::printf("H.264 at %d kbit/s, 176x144: PSNR %.2f dB (ffmpeg)\n", rate.kbps, psnr);
    EXPECT_GT(psnr, rate.floor) << rate.kbps;
  }
}

} // namespace
} // namespace webrtc
