// Our VP8 stream against independent peers: ffmpeg's own VP8 decoder (not libvpx) decodes what
// the encoder driver makes, frame for frame and bit-exact with our receive path; a vpxenc stream
// decodes bit-exact through our receive path too; ffmpeg's psnr filter rates our encoding.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/thread.h"
#include "testing/ffmpeg_tool.h"
#include "testing/temp_folder.h"
#include "testing/test_pattern.h"
#include "video/coding/generic_encoder.h"
#include "video/coding/test_encode_params.h"
#include "video/coding/video_stream_decoder.h"

namespace webrtc {
namespace {

constexpr uint32_t kWidth = 176;
constexpr uint32_t kHeight = 144;
constexpr uint32_t kFrames = 40;
// A luma plane and two chroma planes of a quarter each, 38016 bytes. The size checks on decoded
// output count in this unit.
constexpr uint32_t kPictureBytes = kWidth * kHeight * 3 / 2;

// Holds the frame as a string of its own, since the encoder's output buffer is reused, and in the
// form the IVF writer takes.
struct EncodedCopy {
  EncodedFrameInfo info;
  EncodedImage image;
  std::string bytes;
};

class Collector : public GenericEncoderObserver {
public:
  void OnEncodedFrame(const EncodedFrameInfo &info, const EncodedImage &image, const uint8_t *data,
                      size_t length, const RTPFragmentationHeader *) override {
    frames.push_back({info, image, std::string(reinterpret_cast<const char *>(data), length)});
  }
  std::vector<EncodedCopy> frames;
};

// Least significant byte first, whatever the host's byte order: 300 in two bytes becomes 0x2C,
// 0x01.
void PutLe(std::string &out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// The IVF container: a 32-byte file header, then each frame behind its size and timestamp.
std::string Ivf(const std::vector<std::string> &frames) {
  std::string out = "DKIF";
  // The fields in order are version, header length, codec, width, height, rate and scale (30/1),
  // frame count and four unused bytes. With the signature they add up to the 32 bytes announced
  // here.
  PutLe(out, 0, 2);
  PutLe(out, 32, 2);
  out += "VP80";
  PutLe(out, kWidth, 2);
  PutLe(out, kHeight, 2);
  PutLe(out, 30, 4);
  PutLe(out, 1, 4);
  PutLe(out, frames.size(), 4);
  PutLe(out, 0, 4);
  for (size_t i = 0; i < frames.size(); ++i) {
    PutLe(out, frames[i].size(), 4);
    // The timestamp is the frame index, counted in units of 1/30 s.
    PutLe(out, i, 8);
    out += frames[i];
  }
  return out;
}

// The reverse of the writer above. It skips the 32-byte file header unread and stops at a frame
// whose header or data is cut short.
std::vector<std::string> IvfFrames(const std::string &file) {
  std::vector<std::string> frames;
  size_t offset = 32;
  while (offset + 12 <= file.size()) {
    // Each char passes through uint8_t, since a signed char of 0x80 or more would spread its sign
    // over the upper bits. The top byte is widened first so that the shift by 24 stays unsigned.
    const uint32_t size = static_cast<uint8_t>(file[offset]) |
                          static_cast<uint8_t>(file[offset + 1]) << 8 |
                          static_cast<uint8_t>(file[offset + 2]) << 16 |
                          static_cast<uint32_t>(static_cast<uint8_t>(file[offset + 3])) << 24;
    offset += 12;
    // Compared with what is left rather than by adding to the offset; the loop condition
    // guarantees that offset does not exceed the file size here.
    if (size > file.size() - offset)
      break;
    frames.push_back(file.substr(offset, size));
    offset += size;
  }
  return frames;
}

class PictureCollector : public VideoStreamDecoderObserver {
public:
  // The pixels are copied at once, because the VP8 wrapper decodes each picture into the same
  // buffer. They lie packed, which makes them comparable with ffmpeg's raw output.
  void DeliverDecodedFrame(VideoFrame *picture) override {
    pictures.append(reinterpret_cast<const char *>(picture->buffer), picture->length);
    ++count;
  }
  std::string pictures;
  int count = 0;
};

// Our receive path (packets of 800 bytes through the jitter buffer, the decoder driver and the
// VP8 wrapper), all pictures concatenated as I420.
std::string DecodeThroughReceivePath(const std::vector<std::string> &frames, int *count) {
  talk_base::AutoThread decoder_thread;
  PictureCollector channel;
  {
    // The inner scope ends the decoder's life while its thread and observer still exist, and
    // before the collected pictures are read.
    VideoStreamDecoder decoder(1, &channel, &decoder_thread);
    uint16_t sequence_number = 1000;
    int64_t now_ms = 100000;
    for (size_t i = 0; i < frames.size(); ++i) {
      const std::string &bytes = frames[i];
      // VP8's key-frame bit: the first bit of the frame tag is 0 for a key frame.
      const bool key = (static_cast<uint8_t>(bytes[0]) & 1) == 0;
      // A frame of 2000 bytes becomes packets of 800, 800 and 400: the first carries
      // start_of_picture, the last the marker bit. A frame of up to 800 bytes has both on its
      // single packet.
      for (size_t offset = 0; offset < bytes.size(); offset += 800) {
        const size_t end = std::min(bytes.size(), offset + 800);
        WebRtcRTPHeader header;
        header.payload_type = 120;
        header.sequence_number = sequence_number++;
        // 3000 ticks of the 90 kHz clock are one frame at 30 per second; counting from i + 1 makes
        // the first timestamp 3000 rather than 0.
        header.timestamp = static_cast<uint32_t>(3000 * (i + 1));
        header.marker_bit = end == bytes.size();
        header.codec_header.codec = kRtpVideoVp8;
        header.codec_header.start_of_picture = offset == 0;
        header.codec_header.frame_type = key ? kVideoFrameKey : kVideoFrameDelta;
        header.codec_header.picture_id = static_cast<int16_t>(i);
        VideoStreamState state;
        decoder.IncomingPacket(reinterpret_cast<const uint8_t *>(bytes.data()) + offset,
                               end - offset, header, now_ms, &state);
      }
      // Handles what is queued for this thread before the next frame arrives. Time is simulated by
      // now_ms, so nothing waits for real.
      decoder_thread.ProcessMessages(0);
      now_ms += 33;
    }
  }
  *count = channel.count;
  return channel.pictures;
}

class Vp8InteropTest : public testing::Test {
protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running.
    if (!testing_media::FfmpegAvailable())
      GTEST_SKIP() << "ffmpeg missing (Debian package ffmpeg)";
    ASSERT_FALSE(folder_.path().empty());
  }
  // ffmpeg's native VP8 decoder over the IVF file, as concatenated I420 pictures.
  std::string FfmpegDecode(const std::string &ivf) {
    // The fatal assertions of gtest need a void function, so failures are only recorded here and
    // callers check the size of the result. stream.ivf stays in the folder, where the first test
    // reads it again for the PSNR.
    EXPECT_TRUE(folder_.WriteFile("stream.ivf", ivf));
    EXPECT_TRUE(testing_media::RunFfmpeg("-c:v vp8 -i '" + folder_.path() +
                                         "stream.ivf' -f rawvideo -pix_fmt yuv420p '" +
                                         folder_.path() + "ffmpeg.yuv'"));
    return folder_.ReadFile("ffmpeg.yuv");
  }

  talk_base::TempFolder folder_;
};

// The encoder driver's stream of kFrames test pictures with a picture loss, an acknowledgement,
// a long pause and a key-frame request at `kbps`; the source pictures go to `source`.
std::vector<EncodedCopy> DriverStream(std::string *source, int kbps = 400) {
  talk_base::AutoThread encoder_thread; // the driver runs at once on the test's thread
  Collector collector;
  VCMGenericEncoder driver(&collector, &encoder_thread, false, false, 0);
  driver.Start();
  driver.SetRoundTripTime(50);
  for (uint32_t i = 0; i < kFrames; ++i) {
    VideoEncodeParams params =
        TestEncodeParams(kVideoCodecVP8, kWidth, kHeight, kbps, kbps * 3 / 2, -6);
    // Together with the first frame this accounts for the two key frames the first test expects.
    params.key_frame_request = i == 30;
    if (i == 12)
      driver.OnPictureLoss(3); // answered by a refresh of a long-term reference
    if (i == 20)
      driver.OnReferencePictureAck(collector.frames.back().info.picture_id);
    VideoFrame frame = TestPatternFrame(kWidth, kHeight, i);
    // Over three seconds of RTP time pass between frames 24 and 25: a refresh comes due.
    frame.timestamp = 90000 + 3000 * i + (i >= 25 ? 300000 : 0);
    // Saved before Encode, which receives the frame by non-const pointer.
    source->append(reinterpret_cast<const char *>(frame.buffer), kPictureBytes);
    driver.Encode(params, &frame);
  }
  return collector.frames;
}

TEST_F(Vp8InteropTest, DriverStreamWithRefreshesDecodesInFfmpegLikeInOurReceivePath) {
  std::string source;
  const std::vector<EncodedCopy> encoded = DriverStream(&source);
  // The comparisons below go by position, so each source picture must have produced exactly one
  // frame.
  ASSERT_EQ(encoded.size(), kFrames);
  int keys = 0, refreshes = 0;
  std::vector<std::string> frames;
  for (const EncodedCopy &frame : encoded) {
    keys += frame.info.frame_type == kVideoFrameKey;
    refreshes += frame.info.frame_type == kVideoFrameGolden;
    frames.push_back(frame.bytes);
  }
  // Exactly two also shows that the loss and the pause were not answered with key frames.
  EXPECT_EQ(keys, 2);
  EXPECT_GE(refreshes, 2) << "the picture loss and the three seconds";

  const std::string ivf = Ivf(frames);
  const std::string ffmpeg = FfmpegDecode(ivf);
  ASSERT_EQ(ffmpeg.size(), kFrames * kPictureBytes) << "ffmpeg decodes every frame";
  int count = 0;
  const std::string ours = DecodeThroughReceivePath(frames, &count);
  EXPECT_EQ(count, static_cast<int>(kFrames));
  // Compared inside EXPECT_TRUE because a failing EXPECT_EQ would print both strings, about 1.5 MB
  // of pixels each.
  EXPECT_TRUE(ours == ffmpeg) << "bit-exact with ffmpeg's VP8 decoder";

  ASSERT_TRUE(folder_.WriteFile("source.yuv", source));
  const double psnr = testing_media::FfmpegPsnr(folder_.path() + "source.yuv", kWidth, kHeight,
                                                "-c:v vp8 -i '" + folder_.path() + "stream.ivf'");
  std::printf("VP8 at 400 kbit/s, 176x144: PSNR %.2f dB (ffmpeg)\n", psnr);
  EXPECT_GT(psnr, 38.0);
}

// Two conditions per rate: a fixed floor, and a higher PSNR than at the rate before, so more bits
// must buy better pictures. The rates have to stay in ascending order for that.
TEST_F(Vp8InteropTest, PsnrMeasuredByFfmpegStaysAboveAFloorPerBitRate) {
  const struct {
    int kbps;
    double floor;
  } rates[] = {{100, 35}, {400, 40}, {1200, 42}};
  double previous = 0;
  for (const auto &rate : rates) {
    std::string source;
    std::vector<std::string> frames;
    for (const EncodedCopy &frame : DriverStream(&source, rate.kbps))
      frames.push_back(frame.bytes);
    // Each round overwrites both files, so they must be written before the measurement that reads
    // them.
    ASSERT_TRUE(folder_.WriteFile("source.yuv", source));
    ASSERT_TRUE(folder_.WriteFile("stream.ivf", Ivf(frames)));
    const double psnr = testing_media::FfmpegPsnr(folder_.path() + "source.yuv", kWidth, kHeight,
                                                  "-c:v vp8 -i '" + folder_.path() + "stream.ivf'");
    std::printf("VP8 at %d kbit/s, 176x144: PSNR %.2f dB (ffmpeg)\n", rate.kbps, psnr);
    EXPECT_GT(psnr, rate.floor) << rate.kbps;
    EXPECT_GT(psnr, previous) << rate.kbps;
    previous = psnr;
  }
}

// The opposite direction: the stream comes from another encoder program, so the receive path
// cannot merely agree with habits of our own encoder.
TEST_F(Vp8InteropTest, VpxencStreamDecodesBitExactThroughOurReceivePath) {
  std::string source;
  for (uint32_t i = 0; i < kFrames; ++i) {
    const VideoFrame frame = TestPatternFrame(kWidth, kHeight, i);
    source.append(reinterpret_cast<const char *>(frame.buffer), kPictureBytes);
  }
  ASSERT_TRUE(folder_.WriteFile("source.yuv", source));
  // The key-frame distance of 15 puts several key frames into the 40 pictures, so the receive path
  // also meets key frames in mid-stream.
  const std::string encode = "vpxenc --codec=vp8 --i420 -w 176 -h 144 --fps=30/1 --rt "
                             "--cpu-used=4 --end-usage=cbr --target-bitrate=300 --kf-max-dist=15 "
                             "--error-resilient=1 -q --ivf -o '" +
                             folder_.path() + "vpxenc.ivf' '" + folder_.path() +
                             "source.yuv' >/dev/null 2>&1";
  if (std::system(encode.c_str()) != 0)
    GTEST_SKIP() << "vpxenc missing (Debian package vpx-tools)";
  const std::string ivf = folder_.ReadFile("vpxenc.ivf");
  const std::vector<std::string> frames = IvfFrames(ivf);
  // Checks the IVF reader as well: a frame lost in parsing would otherwise look like a decoding
  // error.
  ASSERT_EQ(frames.size(), kFrames);
  const std::string ffmpeg = FfmpegDecode(ivf);
  int count = 0;
  const std::string ours = DecodeThroughReceivePath(frames, &count);
  EXPECT_EQ(count, static_cast<int>(kFrames));
  // Sizes come first and end the test, so a lost picture shows as a difference in length instead
  // of a bare mismatch.
  ASSERT_EQ(ffmpeg.size(), ours.size());
  EXPECT_TRUE(ours == ffmpeg);
}

} // namespace
} // namespace webrtc
