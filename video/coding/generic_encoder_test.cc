/*
 * Checks the driver against a fake codec that records the flags it is given and answers at once,
 * and an observer that records what is delivered. Most tests use InlineDriver, where the test's
 * thread is also the encoder thread, so a frame has gone through the whole path when Encode
 * returns. The first test uses a real second thread to show what happens to frames that pile up.
 * Reference behaviour is tested through timestamps in 90 kHz ticks, not through real waiting.
 */
#include "video/coding/generic_encoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/event_wrapper.h"
#include "testing/test_pattern.h"
#include "video/coding/test_encode_params.h"

namespace webrtc {
namespace {

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;

// Encodes nothing: answers every frame with one byte of the kind its flags ask for.
class FakeEncoder : public VideoEncoder {
public:
  FakeEncoder(VideoEncoderObserver *observer, std::vector<int32_t> *flags_seen)
      : observer_(observer), flags_seen_(flags_seen) {}
  // Both this and SetRates must succeed: the driver drops the frame when either returns false.
  bool InitEncode(const VideoCodec &, int32_t) override { return true; }
  int32_t Encode(int32_t flags, const VideoFrame &frame) override {
    flags_seen_->push_back(flags);
    EncodedImage image;
    image.width = frame.width;
    image.height = frame.height;
    image.timestamp = frame.timestamp;
    // The key flag wins over the refresh flags. A refresh of either reference is reported as
    // golden, and golden_refreshed below tells which one it was.
    image.frame_type = (flags & kFlagKeyFrame)                                  ? kVideoFrameKey
                       : (flags & (kFlagRefreshGolden | kFlagRefreshAlternate)) ? kVideoFrameGolden
                                                                                : kVideoFrameDelta;
    image.golden_refreshed = (flags & kFlagRefreshGolden) != 0;
    // A local byte is enough, because the driver handles the frame inside this call when it runs
    // on the encoder thread.
    const uint8_t byte = 1;
    observer_->OnEncoded(image, &byte, 1, nullptr);
    return 0;
  }
  bool SetRates(uint32_t, uint32_t, int32_t) override { return true; }

private:
  VideoEncoderObserver *observer_;
  // Belongs to the factory, so the record goes on when the driver replaces one encoder by another.
  std::vector<int32_t> *flags_seen_;
};

class FakeEncoderFactory : public VideoEncoderFactory {
public:
  std::unique_ptr<VideoEncoder> Create(int32_t, VideoEncoderObserver *observer) override {
    // Counts codecs over the driver's whole life, which shows whether a parameter change caused a
    // restart.
    ++created;
    return std::make_unique<FakeEncoder>(observer, &flags_seen);
  }
  int created = 0;
  std::vector<int32_t> flags_seen;
};

class RecordingObserver : public GenericEncoderObserver {
public:
  // Runs on the encoder thread. The data pointer is not kept, since it is valid only during the
  // call.
  void OnEncodedFrame(const EncodedFrameInfo &info, const EncodedImage &image, const uint8_t *,
                      size_t, const RTPFragmentationHeader *) override {
    infos.push_back(info);
    timestamps.push_back(image.timestamp);
  }
  std::vector<EncodedFrameInfo> infos;
  std::vector<uint32_t> timestamps;
};

VideoEncodeParams Params() { return TestEncodeParams(kVideoCodecVP8, kWidth, kHeight, 300, 500); }

// The driver on the test's own thread, so that every call runs at once.
struct InlineDriver {
  // The interval of 0 turns periodic key frames off, so a key frame in these tests comes from a
  // new codec or an explicit request.
  InlineDriver() : driver(&observer, &thread, false, false, 0, &factory) { driver.Start(); }
  void EncodeAt(uint32_t timestamp, const VideoEncodeParams &params = Params()) {
    // Each frame has the same content; only the timestamp set below matters to the tests.
    VideoFrame frame = TestPatternFrame(kWidth, kHeight, 0);
    frame.timestamp = timestamp;
    driver.Encode(params, &frame);
  }
  // The order of the members matters: the driver is declared last and so destroyed first, while
  // the thread, factory and observer it points to still exist.
  talk_base::AutoThread thread;
  FakeEncoderFactory factory;
  RecordingObserver observer;
  VCMGenericEncoder driver;
};

TEST(VCMGenericEncoderTest, OnlyTheNewestOfFramesWaitingForTheThreadIsEncoded) {
  FakeEncoderFactory factory;
  RecordingObserver observer;
  std::unique_ptr<talk_base::Thread> encoder_thread = talk_base::CreateNamedThread("v.encoder");
  ASSERT_TRUE(encoder_thread->Start());
  auto driver = std::make_unique<VCMGenericEncoder>(&observer, encoder_thread.get(), false, false,
                                                    0, &factory);
  driver->Start();

  // Hold the encoder thread while three frames arrive.
  std::unique_ptr<EventWrapper> release(EventWrapper::Create());
  struct Blocker : talk_base::MessageHandler {
    EventWrapper *event;
    // The time limit keeps a failing test from blocking the encoder thread for good.
    void OnMessage(talk_base::Message *) override { event->Wait(5000); }
  } blocker;
  blocker.event = release.get();
  // Has to be posted before the frames: messages run in order, so the wake-ups stay queued behind
  // it even if the thread has not reached it yet.
  encoder_thread->Post(&blocker);
  std::vector<uint32_t> returned_widths;
  for (uint32_t i = 1; i <= 3; ++i) {
    VideoFrame frame = TestPatternFrame(kWidth, kHeight, i);
    driver->Encode(Params(), &frame);
    returned_widths.push_back(frame.width);
  }
  // The slot starts empty with width 0; the second and third calls get back frames 1 and 2, which
  // were never encoded.
  EXPECT_EQ(returned_widths, (std::vector<uint32_t>{0, kWidth, kWidth}))
      << "each call hands back the frame it displaced";
  // A marker posted behind the three frames' messages tells when they have run.
  std::unique_ptr<EventWrapper> done(EventWrapper::Create());
  struct Marker : talk_base::MessageHandler {
    EventWrapper *event;
    void OnMessage(talk_base::Message *) override { event->Set(); }
  } marker;
  marker.event = done.get();
  encoder_thread->Post(&marker);
  release->Set();
  ASSERT_EQ(done->Wait(5000), kEventSignaled);
  // After this the encoder thread can no longer call the observer, so its record can be read
  // without a lock.
  driver.reset();
  // The pattern frame with index 3 has timestamp 9000; 3000 and 6000 must not appear.
  EXPECT_EQ(observer.timestamps, std::vector<uint32_t>{3 * 3000});
}

TEST(VCMGenericEncoderTest, AnEncodedPictureComesBackEmptyForReuseAndIsNotEncodedAgain) {
  InlineDriver inline_driver;
  VideoFrame first = TestPatternFrame(kWidth, kHeight, 1);
  // Noted before the frame is moved away, to recognise the same memory when it comes back.
  const uint8_t *first_buffer = first.buffer;
  const uint32_t capacity = first.capacity;
  std::vector<VideoFrame> returned(3);
  for (uint32_t i = 0; i < 3; ++i) {
    VideoFrame frame = i == 0 ? std::move(first) : TestPatternFrame(kWidth, kHeight, i + 1);
    inline_driver.driver.Encode(Params(), &frame);
    returned[i] = std::move(frame);
  }
  // The first call gets the empty pending frame, the second the thread's empty one, the third
  // the first picture's buffer.
  EXPECT_EQ(returned[2].buffer, first_buffer);
  // The memory keeps its full size while the length is 0, so a caller can fill it again without
  // allocating.
  EXPECT_EQ(returned[2].capacity, capacity);
  EXPECT_EQ(returned[2].length, 0u);
  // A late second wake-up finds nothing to encode.
  talk_base::Message wake;
  wake.message_id = VCMGenericEncoder::kMsgProcessFrame;
  // Called directly, which is allowed because this thread is the encoder thread. The slot holds
  // the second picture's buffer with length 0, so the list below stays at three entries.
  inline_driver.driver.OnMessage(&wake);
  EXPECT_EQ(inline_driver.observer.timestamps, (std::vector<uint32_t>{3000, 6000, 9000}));
}

TEST(VCMGenericEncoderTest, SettingsThatNeedANewCodecRestartItWithAKeyFrame) {
  struct Case {
    const char *name;
    void (*change)(VideoEncodeParams &);
    // Codecs created after all three frames: 2 when the change forces a restart, 1 when the
    // running codec takes it.
    int codecs;
  } cases[] = {
      {"maximum bit rate", [](VideoEncodeParams &p) { p.max_bit_rate = 800; }, 2},
      {"size",
       [](VideoEncodeParams &p) {
         p.width = p.target_width = 32;
         p.height = p.target_height = 24;
       },
       2},
      {"complexity", [](VideoEncodeParams &p) { p.complexity = -8; }, 2},
      {"target bit rate only", [](VideoEncodeParams &p) { p.target_bit_rate = 100; }, 1},
      {"frame rate only", [](VideoEncodeParams &p) { p.frame_rate = 15; }, 1},
  };
  for (const Case &c : cases) {
    InlineDriver inline_driver;
    inline_driver.EncodeAt(3000);
    // A second frame with unchanged settings shows that the key frame request was used up, so a
    // key flag on the third frame can only come from the change.
    inline_driver.EncodeAt(6000);
    VideoEncodeParams changed = Params();
    c.change(changed);
    inline_driver.EncodeAt(9000, changed);
    const std::vector<int32_t> &flags = inline_driver.factory.flags_seen;
    ASSERT_EQ(flags.size(), 3u) << c.name;
    EXPECT_EQ(inline_driver.factory.created, c.codecs) << c.name;
    // Compared exactly: on a key frame the driver passes this flag alone, without reference flags.
    EXPECT_EQ(flags[0], kFlagKeyFrame) << c.name;
    EXPECT_NE(flags[1] & kFlagKeyFrame, kFlagKeyFrame) << c.name;
    EXPECT_EQ((flags[2] & kFlagKeyFrame) != 0, c.codecs == 2) << c.name;
  }
}

TEST(VCMGenericEncoderTest, PictureIdsWrapAndKeyFrameIndexCountsFromZero) {
  InlineDriver inline_driver;
  VideoEncodeParams key = Params();
  key.key_frame_request = true;
  // One frame more than there are 15-bit ids, so frame 0x8000 is the first to reuse id 0.
  for (uint32_t i = 0; i < 0x8001; ++i)
    inline_driver.EncodeAt(3000 * (i + 1), i % 1000 == 0 ? key : Params());
  const std::vector<EncodedFrameInfo> &infos = inline_driver.observer.infos;
  ASSERT_EQ(infos.size(), 0x8001u);
  EXPECT_EQ(infos[0].picture_id, 0);
  // The index starts at 0xffff, and adding one and keeping five bits gives 0 for the first key
  // frame. Its explicit request and the one from the new codec make a single key frame.
  EXPECT_EQ(infos[0].key_frame_index, 0);
  EXPECT_EQ(infos[0].frame_type, kVideoFrameKey);
  EXPECT_EQ(infos[0x7fff].picture_id, 0x7fff);
  EXPECT_EQ(infos[0x8000].picture_id, 0);
  // 33 key frames (every 1000th frame): the index went 0..31 and back to 0.
  EXPECT_EQ(infos[31000].key_frame_index, 31);
  EXPECT_EQ(infos[32000].key_frame_index, 0);
  // Each info repeats the layer flag of the picture before it.
  EXPECT_EQ(infos[1].previous_layer_flag, infos[0].layer_flag);
}

TEST(VCMGenericEncoderTest, OnlyTheAcknowledgementOfTheLastReferenceCounts) {
  struct Case {
    const char *name;
    int32_t ack_picture_id;
    // The key frame is the last reference, with id 0. The predicted frame does not replace it, so
    // id 1 matches nothing, and -1 is rejected for its sign.
    bool acknowledged;
  } cases[] = {{"the key frame", 0, true}, {"none", -1, false}, {"a predicted frame", 1, false}};
  for (const Case &c : cases) {
    InlineDriver inline_driver;
    inline_driver.EncodeAt(90000); // key frame, picture id 0
    inline_driver.EncodeAt(93000); // predicted, picture id 1
    inline_driver.driver.OnReferencePictureAck(c.ack_picture_id);
    // Acknowledged references are refreshed after 10 s, others after 3 s.
    inline_driver.EncodeAt(90000 + 4 * 90000);
    const int32_t flags = inline_driver.factory.flags_seen.back();
    EXPECT_EQ((flags & (kFlagRefreshGolden | kFlagRefreshAlternate)) == 0, c.acknowledged)
        << c.name;
  }
}

TEST(VCMGenericEncoderTest, PictureLossTwiceWithinFiveRoundTripsRefreshesOnce) {
  InlineDriver inline_driver;
  inline_driver.driver.SetRoundTripTime(100); // five round trips: 45000 ticks
  inline_driver.EncodeAt(90000);
  std::vector<bool> refreshed;
  // The first loss refreshes at 100000. The second comes 10000 ticks later, inside the 45000, and
  // is held back; the third is 60000 ticks after the refresh and counts again.
  for (uint32_t at : {100000u, 110000u, 160000u}) {
    // The driver looks only at the sign of the id, so any id from 0 up would do.
    inline_driver.driver.OnPictureLoss(5);
    inline_driver.EncodeAt(at);
    refreshed.push_back((inline_driver.factory.flags_seen.back() &
                         (kFlagRefreshGolden | kFlagRefreshAlternate)) != 0);
  }
  EXPECT_EQ(refreshed, (std::vector<bool>{true, false, true}));
}

TEST(VCMGenericEncoderTest, FramesWithANativeHandleNeverReachTheCodec) {
  InlineDriver inline_driver;
  VideoFrame frame(kVideoI420);
  frame.width = kWidth;
  frame.height = kHeight;
  // Only its address is used, as a handle that is not null.
  static int handle;
  frame.native_handle = &handle;
  inline_driver.driver.Encode(Params(), &frame);
  // The codec exists by now, but the driver returns before scaling and encoding, so it was given
  // no picture.
  EXPECT_TRUE(inline_driver.factory.flags_seen.empty());
  EXPECT_TRUE(inline_driver.observer.infos.empty());
}

TEST(VCMGenericEncoderTest, FramesAreScaledToTheTargetSize) {
  InlineDriver inline_driver;
  VideoEncodeParams params = Params();
  // The 64 x 48 pattern is larger than this target, so the driver has to go through its scaling
  // branch.
  params.width = params.target_width = 32;
  params.height = params.target_height = 24;
  inline_driver.EncodeAt(3000, params);
  // A failed allocation or scaling would drop the frame, so one delivered picture means that the
  // branch succeeded.
  ASSERT_EQ(inline_driver.observer.infos.size(), 1u);
}

} // namespace
} // namespace webrtc
