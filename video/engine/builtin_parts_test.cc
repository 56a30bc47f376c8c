// The engine's built-in parts: the encoder driver and stream decoder over video coding, and a
// channel made through them.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "base/thread.h"
#include "testing/test_pattern.h"
#include "video/engine/video_engine.h"
#include "video/engine/vie_base.h"
#include "video/engine/vie_channel_parts.h"

namespace webrtc {
namespace {

constexpr uint32_t kWidth = 176;
constexpr uint32_t kHeight = 144;
constexpr uint32_t kFrames = 20;
// Small enough to split larger frames: 1500 bytes go out as payloads of 700, 700 and 100.
constexpr size_t kPacketBytes = 700;

struct SentFrame {
  EncodedFrameInfo info;
  EncodedImage image;
  std::vector<uint8_t> bytes;
};

// Has no lock, because the driver calls it on the test's own thread. The bytes are copied so that
// they outlast the callback.
class SentFrames : public GenericEncoderObserver {
public:
  void OnEncodedFrame(const EncodedFrameInfo &info, const EncodedImage &image,
                      const uint8_t *data, size_t length,
                      const RTPFragmentationHeader *) override {
    frames.push_back({info, image, std::vector<uint8_t>(data, data + length)});
  }
  std::vector<SentFrame> frames;
};

// Pictures arrive on the decoder's own thread.
class ReceivedPictures : public ViEDecodedFrameObserver {
public:
  void DeliverDecodedFrame(VideoFrame *picture) override {
    // The deep copy is made before taking the lock, so a waiting test is held up only for the move
    // into the list.
    VideoFrame copy;
    copy.CopyFrame(*picture);
    std::lock_guard<std::mutex> guard(lock);
    pictures.push_back(std::move(copy));
    arrived.notify_all();
  }
  // The predicate is checked before sleeping, so pictures that came before the call count too.
  // Returns false if fewer than count have come after ten seconds.
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> guard(lock);
    return arrived.wait_for(guard, std::chrono::seconds(10),
                            [&] { return pictures.size() >= count; });
  }
  // Guards pictures; the test takes it as well when it reads them directly.
  std::mutex lock;
  std::condition_variable arrived;
  std::vector<VideoFrame> pictures;
};

VideoEncodeParams Vp8Params() {
  VideoEncodeParams params;
  params.codec_type = kVideoCodecVP8;
  params.width = kWidth;
  params.height = kHeight;
  params.max_frame_rate = 30;
  params.max_bit_rate = 800;
  params.complexity = -6;
  params.target_bit_rate = 600;
  params.frame_rate = 30;
  return params;
}

// Hands one encoded frame to the decoder in payloads the way the video RTP module parses them.
void Deliver(const SentFrame &frame, uint16_t *sequence_number, int64_t now_ms,
             ViEStreamDecoder *decoder) {
  // The first payload alone has start_of_picture and the last alone has the marker bit; a frame
  // that fits in one payload has both. An empty frame would send nothing.
  for (size_t offset = 0; offset < frame.bytes.size(); offset += kPacketBytes) {
    const size_t end = std::min(frame.bytes.size(), offset + kPacketBytes);
    WebRtcRTPHeader header;
    header.payload_type = 120;
    // The caller's counter runs on from frame to frame and wraps from 65535 to 0.
    header.sequence_number = (*sequence_number)++;
    header.timestamp = frame.image.timestamp;
    header.marker_bit = end == frame.bytes.size();
    header.codec_header.codec = kRtpVideoVp8;
    header.codec_header.start_of_picture = offset == 0;
    header.codec_header.frame_type = frame.info.frame_type;
    header.codec_header.picture_id = static_cast<int16_t>(frame.info.picture_id);
    header.codec_header.layer_index = 0;
    VideoStreamState state;
    decoder->IncomingPacket(frame.bytes.data() + offset, end - offset, header, now_ms, &state);
  }
}

TEST(BuiltInPartsTest, MovingPictureEncodedByTheDriverDecodesInOrderAtItsSize) {
  const ViEEngineParts parts = ViEEngineParts::BuiltIn();
  ASSERT_TRUE(parts.create_encoder_driver);
  ASSERT_TRUE(parts.create_stream_decoder);

  // Declared before the driver, so it outlives the driver that holds a pointer to it.
  talk_base::AutoThread encoder_thread; // the driver encodes at once on the test's thread
  SentFrames sent;
  std::unique_ptr<ViEEncoderDriver> driver = parts.create_encoder_driver(&sent, &encoder_thread);
  ASSERT_NE(driver, nullptr);
  driver->Start();
  std::vector<VideoFrame> sources;
  for (uint32_t i = 0; i < kFrames; ++i) {
    VideoFrame frame = TestPatternFrame(kWidth, kHeight, i);
    // 3000 ticks of the 90 kHz RTP clock are a thirtieth of a second, in step with the frame rate
    // of 30. The timestamp later pairs each decoded picture with its source.
    frame.timestamp = 90000 + 3000 * i;
    sources.emplace_back();
    // Copied before encoding, since Encode takes a mutable frame and the comparison needs the
    // untouched picture.
    sources.back().CopyFrame(frame);
    driver->Encode(Vp8Params(), &frame);
  }
  driver->Stop();
  ASSERT_EQ(sent.frames.size(), kFrames);
  EXPECT_EQ(sent.frames.front().info.frame_type, kVideoFrameKey);

  // Outlives the decoder in the block below, whose thread calls into it until the decoder is
  // destroyed.
  ReceivedPictures received;
  {
    std::unique_ptr<ViEStreamDecoder> decoder = parts.create_stream_decoder(1, &received);
    ASSERT_NE(decoder, nullptr);
    // 36 packets use up the numbers to 65535, and the 37th is number 0.
    uint16_t sequence_number = 65500; // across the wrap
    int64_t now_ms = 1000000;
    for (const SentFrame &frame : sent.frames) {
      Deliver(frame, &sequence_number, now_ms, decoder.get());
      now_ms += 33;
    }
    // Decoding runs behind the packets, so the statistics are read only once all pictures have
    // come out.
    ASSERT_TRUE(received.WaitFor(kFrames));
    JitterAndLostStatistics jitter;
    VideoDecoderStatistics statistics;
    decoder->GetStatistics(&jitter, &statistics);
    EXPECT_EQ(statistics.frames_decoded, static_cast<int32_t>(kFrames));
  }

  std::lock_guard<std::mutex> guard(received.lock);
  // Stops the test here on a wrong count, since the loop indexes both lists up to kFrames.
  ASSERT_EQ(received.pictures.size(), kFrames);
  for (uint32_t i = 0; i < kFrames; ++i) {
    const VideoFrame &picture = received.pictures[i];
    EXPECT_EQ(picture.timestamp, sources[i].timestamp) << "picture " << i;
    EXPECT_EQ(picture.width, kWidth);
    EXPECT_EQ(picture.height, kHeight);
    EXPECT_GT(I420Psnr(sources[i], picture), 30) << "picture " << i;
    // A decoder stuck on the previous picture could still pass 30 dB if the pattern moves little;
    // asking for 3 dB more than against the previous source rules that out. Picture 0 has no
    // predecessor.
    if (i > 0) { // the picture moves, and the decoded one with it
      EXPECT_GT(I420Psnr(sources[i], picture), I420Psnr(sources[i - 1], picture) + 3)
          << "picture " << i;
    }
  }
}

// Taken down in reverse order: the channel, then the interface reference, then the engine, while
// the network thread still exists.
TEST(BuiltInPartsTest, EngineMakesAndDeletesAChannel) {
  talk_base::AutoThread network;
  VideoEngine *engine = VideoEngine::Create(nullptr, &network);
  ASSERT_NE(engine, nullptr);
  ViEBase *base = ViEBase::GetInterface(engine);
  ASSERT_NE(base, nullptr);
  const int channel = base->CreateChannel(nullptr, nullptr);
  EXPECT_GE(channel, 0);
  EXPECT_EQ(base->DeleteChannel(channel), 0);
  base->Release();
  EXPECT_TRUE(VideoEngine::Delete(engine));
}

} // namespace
} // namespace webrtc
