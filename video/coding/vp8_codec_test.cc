/*
 * Runs the VP8 encoder and decoder wrappers against the real libvpx, with no driver or network
 * between them. A test pattern goes into Encode, which calls the collecting observer before it
 * returns; the stored copy is then shown to the decoder as if a complete frame had arrived. The
 * cases cover rate setting, refused pictures, the effect of reference flags on the frame type, and
 * damaged input.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "testing/test_pattern.h"
#include "video/coding/video_encoder.h"
#include "video/coding/vp8_decoder.h"
#include "video/coding/vp8_encoder.h"

namespace webrtc {
namespace {

constexpr uint32_t kWidth = 176;
constexpr uint32_t kHeight = 144;

// The encoder writes the next frame into the same output buffer, so the bytes are copied out here
// and belong to the copy.
struct EncodedCopy {
  EncodedImage image;
  std::vector<uint8_t> bytes;
  uint16_t fragments = 0;
};

class CollectingObserver : public VideoEncoderObserver {
public:
  void OnEncoded(const EncodedImage &image, const uint8_t *data, size_t length,
                 const RTPFragmentationHeader *fragmentation) override {
    EncodedCopy copy;
    copy.image = image;
    copy.bytes.assign(data, data + length);
    copy.fragments = fragmentation != nullptr ? fragmentation->fragment_count : 0;
    if (fragmentation != nullptr) {
      uint32_t covered = 0;
      for (uint16_t i = 0; i < fragmentation->fragment_count; ++i)
        covered += fragmentation->lengths[i];
      EXPECT_EQ(covered, length) << "the fragments cover the frame";
    }
    frames.push_back(std::move(copy));
  }
  std::vector<EncodedCopy> frames;
};

// InitEncode takes maxBitrate as both the first target and the ceiling, so with the default of 300
// the rates of 250 and 300 set by the tests pass uncapped.
VideoCodec Settings(uint32_t kbps = 300) {
  VideoCodec settings;
  settings.width = kWidth;
  settings.height = kHeight;
  settings.maxFramerate = 30;
  settings.maxBitrate = kbps;
  settings.complexity = -6;
  return settings;
}

// The returned frame borrows the copy's bytes, so the copy must outlive the Decode call. The cast
// only satisfies the non-const field: libvpx takes its input as const data.
VCMEncodedFrame AsReceived(const EncodedCopy &copy) {
  VCMEncodedFrame frame;
  // Only the base part is assigned, which carries the timestamp over; buffer, length and size are
  // then redirected to the copy.
  static_cast<EncodedImage &>(frame) = copy.image;
  frame.buffer = const_cast<uint8_t *>(copy.bytes.data());
  frame.length = copy.bytes.size();
  frame.size = copy.bytes.size();
  frame.payload_type = 120;
  return frame;
}

TEST(VP8EncoderTest, RatesAreAcceptedRightAfterInitDespiteTheUnknownControl) {
  CollectingObserver observer;
  VP8Encoder encoder(&observer);
  ASSERT_TRUE(encoder.InitEncode(Settings(), 0));
  std::printf("libvpx answers %d to control 45\n", encoder.extra_control_result());
  EXPECT_TRUE(encoder.SetRates(250, 30, 0));
  // This refusal comes before anything is stored, so the Encode below still divides the clock by
  // 30.
  EXPECT_FALSE(encoder.SetRates(250, 0, 0)) << "a frame rate of 0";
  VideoFrame frame = TestPatternFrame(kWidth, kHeight, 0);
  EXPECT_EQ(encoder.Encode(kFlagKeyFrame, frame), 0);
  ASSERT_EQ(observer.frames.size(), 1u);
  EXPECT_EQ(observer.frames[0].image.frame_type, kVideoFrameKey);
}

TEST(VP8EncoderTest, FramesThatAreNotTheConfiguredPictureAreRefused) {
  struct Case {
    const char *name;
    uint32_t width;
    uint32_t height;
    // Added to the length of a full picture. For 176x144 that is 38016 bytes, so -1 leaves the
    // last chroma sample out.
    int32_t length_change;
    bool native_without_pixels;
  } cases[] = {
      {"narrower", kWidth - 16, kHeight, 0, false},
      {"taller", kWidth, kHeight + 16, 0, false},
      {"short buffer", kWidth, kHeight, -1, false},
      {"native handle, no pixels", kWidth, kHeight, 0, true},
  };
  for (const Case &c : cases) {
    CollectingObserver observer;
    VP8Encoder encoder(&observer);
    ASSERT_TRUE(encoder.InitEncode(Settings(), 0));
    VideoFrame frame = TestPatternFrame(c.width, c.height, 0);
    frame.SetLength(frame.length + c.length_change);
    static int handle;
    if (c.native_without_pixels) {
      // Replaces the pattern by a frame that has the right size and a non-null handle but no pixel
      // buffer.
      frame = VideoFrame(kVideoI420);
      frame.width = c.width;
      frame.height = c.height;
      frame.native_handle = &handle;
    }
    EXPECT_EQ(encoder.Encode(kFlagKeyFrame, frame), 1) << c.name;
    EXPECT_TRUE(observer.frames.empty()) << c.name;
  }
  CollectingObserver observer;
  VP8Encoder uninitialised(&observer);
  // Without InitEncode there is no configuration to compare the picture with; Encode must return
  // before it reads one.
  EXPECT_EQ(uninitialised.Encode(kFlagKeyFrame, TestPatternFrame(kWidth, kHeight, 0)), 1);
}

TEST(VP8CodecTest, ReferenceFlagsShapeTheFramesAndEveryFrameDecodes) {
  // Leaves the golden buffer as it is and the alternate one unread, so prediction may use the last
  // frame and golden.
  const int32_t keep_golden = kFlagNoUpdateGolden | kFlagNoPredictFromAlternate;
  // The fourth step refreshes only the alternate buffer, yet counts as a golden frame while
  // golden_refreshed stays false. The fifth updates none of the three buffers, so nothing later
  // can depend on it and libvpx marks it droppable.
  struct Step {
    int32_t flags;
    int32_t frame_type;
    uint8_t droppable;
  } steps[] = {
      {kFlagKeyFrame, kVideoFrameKey, 0},
      {keep_golden | kFlagNoUpdateAlternate, kVideoFrameDelta, 0},
      {keep_golden | kFlagNoUpdateAlternate, kVideoFrameDelta, 0},
      {keep_golden | kFlagNoPredictFromLast | kFlagRefreshAlternate, kVideoFrameGolden, 0},
      {kFlagNoUpdateLast | kFlagNoUpdateGolden | kFlagNoUpdateAlternate, kVideoFrameDelta, 1},
      {kFlagNoPredictFromLast | kFlagNoPredictFromAlternate | kFlagRefreshGolden, kVideoFrameGolden,
       0},
      {keep_golden | kFlagNoUpdateAlternate, kVideoFrameDelta, 0},
  };
  CollectingObserver observer;
  VP8Encoder encoder(&observer);
  ASSERT_TRUE(encoder.InitEncode(Settings(), 0));
  ASSERT_TRUE(encoder.SetRates(300, 30, 0));
  VP8Decoder decoder;
  ASSERT_TRUE(decoder.InitDecode());
  uint32_t index = 0;
  for (const Step &step : steps) {
    VideoFrame source = TestPatternFrame(kWidth, kHeight, index);
    ASSERT_EQ(encoder.Encode(step.flags, source), 0) << index;
    ASSERT_EQ(observer.frames.size(), index + 1);
    const EncodedCopy &encoded = observer.frames.back();
    EXPECT_EQ(encoded.image.frame_type, step.frame_type) << index;
    EXPECT_EQ(encoded.image.layer_flag, step.droppable) << index;
    EXPECT_EQ(encoded.image.golden_refreshed, (step.flags & kFlagRefreshGolden) != 0) << index;
    EXPECT_EQ(encoded.image.timestamp, source.timestamp);
    EXPECT_EQ(encoded.fragments, 1u);

    VideoFrame *picture = nullptr;
    // Starts as true, so the check below proves that Decode wrote it.
    bool damaged = true;
    ASSERT_TRUE(decoder.Decode(AsReceived(encoded), &picture, &damaged)) << index;
    ASSERT_NE(picture, nullptr) << index;
    EXPECT_FALSE(damaged) << index;
    EXPECT_EQ(picture->timestamp, source.timestamp);
    // Compared at each step, because a decoder whose reference buffers differ from the encoder's
    // may report no error and still drift away in the pixels.
    EXPECT_GT(I420Psnr(source, *picture), 28.0) << index;
    ++index;
  }
}

TEST(VP8DecoderTest, DamagedInputIsRefusedOrDeliveredMarked) {
  CollectingObserver observer;
  VP8Encoder encoder(&observer);
  ASSERT_TRUE(encoder.InitEncode(Settings(), 0));
  ASSERT_TRUE(encoder.SetRates(300, 30, 0));
  for (uint32_t i = 0; i < 4; ++i)
    ASSERT_EQ(encoder.Encode(i == 0 ? kFlagKeyFrame : 0, TestPatternFrame(kWidth, kHeight, i)), 0);

  VP8Decoder decoder;
  ASSERT_TRUE(decoder.InitDecode());
  VideoFrame *picture = nullptr;
  bool damaged = false;

  EncodedCopy truncated = observer.frames[0];
  // Two bytes cannot hold even the three-byte VP8 frame tag.
  truncated.bytes.resize(2);
  EXPECT_FALSE(decoder.Decode(AsReceived(truncated), &picture, &damaged));
  EXPECT_EQ(picture, nullptr);

  // The same decoder takes the intact key frame next, so the refusal must leave it usable.
  ASSERT_TRUE(decoder.Decode(AsReceived(observer.frames[0]), &picture, &damaged));
  ASSERT_NE(picture, nullptr);
  EXPECT_FALSE(damaged);

  // Frame 2 lost its token data; libvpx decodes it and reports the damage.
  EncodedCopy broken = observer.frames[1];
  // Only the second half is overwritten: the length and the frame tag at the start stay as they
  // were.
  for (size_t i = broken.bytes.size() / 2; i < broken.bytes.size(); ++i)
    broken.bytes[i] = 0xFF;
  EXPECT_TRUE(decoder.Decode(AsReceived(broken), &picture, &damaged));
  EXPECT_NE(picture, nullptr);
  EXPECT_TRUE(damaged);
}

} // namespace
} // namespace webrtc
