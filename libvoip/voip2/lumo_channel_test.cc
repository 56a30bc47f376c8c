/*
 * Feeds a LumoChannel sound, frames and writer callbacks and checks what reaches the writer, the
 * engines and the observer. SetUp gives the channel mocked engines and a factory for a counting
 * writer, and keeps raw pointers to that writer and to the observer the writer would report to, so
 * a test can play the writer's part itself. Time is fake and the test's own thread serves as the
 * channel's message thread: timer ticks and status reports are looked at only after a test has
 * moved the clock or called a callback and then run RunMessages.
 */
#include "libvoip/voip2/lumo_channel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "base/thread.h"
#include "libvoip/voip2/mock_vie_wrap.h"
#include "libvoip/voip2/mock_voe_wrap.h"
#include "testing/fake_clock.h"

namespace voip2 {
namespace {

using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;

// A writer that counts what it is given; called from several threads.
class CountingWriter : public Mp4AsyncWriter {
public:
  void SetQualityMode(voip::VoipSnapMode mode) override {
    std::lock_guard<std::mutex> lock(mutex_);
    quality_mode = mode;
  }
  void PutAudio(const int16_t *, size_t count, int channels) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // `count` is per channel, so a stereo block of 160 adds 320 and a mono one 160.
    audio_samples += count * static_cast<size_t>(channels);
  }
  void PutVideo(const webrtc::VideoFrame &) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++frames;
  }
  void Prepare() override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++prepares;
  }
  bool Flush(int) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++flushes;
    return true;
  }
  // The counters are 3 and 4 whatever `written` says, so a test that starts from zeros can see
  // that they came from here.
  bool Stop(unsigned *a, unsigned *b) override {
    std::lock_guard<std::mutex> lock(mutex_);
    *a = 3;
    *b = 4;
    return written;
  }
  bool SetAudioEffect(int slot, voip::e_AudioEffect effect) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // The slot is not range-checked here: the channel has to refuse anything outside 0..2 before
    // it calls, or this writes past the array.
    effects[slot] = effect;
    return true;
  }
  bool SetAudioEffectLevel(float value) override {
    std::lock_guard<std::mutex> lock(mutex_);
    level = value;
    return true;
  }

  size_t Frames() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames;
  }

  // Tests read the fields below without the lock. That holds because they feed the channel from
  // their own thread; the test that starts more threads reads none of them.
  std::mutex mutex_;
  // No test starts a snap with -1, so any other value shows that a mode was handed over.
  voip::VoipSnapMode quality_mode = static_cast<voip::VoipSnapMode>(-1);
  size_t audio_samples = 0;
  size_t frames = 0;
  int prepares = 0;
  int flushes = 0;
  bool written = true;
  voip::e_AudioEffect effects[3] = {};
  float level = 0;
};

class MockLumoObserver : public LumoChannelObserver {
public:
  MOCK_METHOD(void, OnSnapPicture, (const std::vector<uint8_t> &, unsigned, unsigned), (override));
  MOCK_METHOD(void, OnSnapStatus,
              (const std::string &, SnapRecordingStatus, unsigned, unsigned,
               const std::vector<uint8_t> &),
              (override));
};

class LumoChannelTest : public testing::Test {
protected:
  // A mocked bool method answers false by default, and a false StartRecording() makes StartSnap
  // fail, so the engine calls are made to succeed here. Tests that want a refusal override this.
  void SetUp() override {
    ON_CALL(voe_, SetAudioModeControl(_)).WillByDefault(Return(true));
    ON_CALL(voe_, StartRecording()).WillByDefault(Return(true));
    ON_CALL(voe_, RegisterExternalMediaProcessing(_, _, _)).WillByDefault(Return(true));
    channel_ = std::make_unique<LumoChannel>(&voe_, &vie_, &thread_, &observer_,
                                             [this](Mp4AsyncWriterObserver *writer_observer) {
                                               writer_observer_ = writer_observer;
                                               auto writer = std::make_unique<CountingWriter>();
                                               // The channel owns the writer, so this pointer is
                                               // good only while the channel keeps it. Tests use it
                                               // before any snap starts, which needs the factory to
                                               // run during the channel's construction.
                                               writer_ = writer.get();
                                               return writer;
                                             });
  }

  // Runs what is due, including messages posted by the handlers themselves, and stops once the
  // next message lies in the future. It does not move the clock, so a timer fires only after
  // AdvanceTimeMillis has reached it.
  void RunMessages() {
    while (thread_.ProcessMessages(0) && thread_.GetDelay() == 0) {
    }
  }

  static webrtc::VideoFrame Frame(uint32_t width, uint32_t height, int rotation) {
    webrtc::VideoFrame frame;
    frame.width = width;
    frame.height = height;
    frame.rotation = rotation;
    // An I420 picture has a full luma plane and two chroma planes of half the width and height:
    // 4x2 takes 8 + 2 + 2 = 12 bytes. With every byte at 128 it is a plain grey.
    const std::vector<uint8_t> pixels(webrtc::I420BufferSize(width, height), 128);
    frame.CopyBuffer(static_cast<uint32_t>(pixels.size()), pixels.data());
    return frame;
  }

  talk_base::ScopedFakeClock clock_;
  talk_base::AutoThread thread_;
  NiceMock<MockVoEWrap> voe_;
  NiceMock<MockViEWrap> vie_;
  NiceMock<MockLumoObserver> observer_;
  CountingWriter *writer_ = nullptr;
  Mp4AsyncWriterObserver *writer_observer_ = nullptr;
  // Declared last so that it is destroyed first, while the engines, observer and thread it was
  // given pointers to still exist.
  std::unique_ptr<LumoChannel> channel_;
};

// Slots run from 0 to 2. The level's lower bound is exclusive and its upper one inclusive: 0.01 is
// refused, 0.011 and 100 are taken.
TEST_F(LumoChannelTest, EffectSlotsAndLevelBounds) {
  const struct {
    int slot;
    bool accepted;
  } slots[] = {{0, true}, {2, true}, {3, false}, {-1, false}};
  for (const auto &c : slots)
    EXPECT_EQ(c.accepted, channel_->SetAudioEffect(c.slot, static_cast<voip::e_AudioEffect>(5)))
        << "slot " << c.slot;
  const struct {
    float level;
    bool accepted;
  } levels[] = {{0.01f, false}, {0.011f, true}, {100.0f, true}, {100.5f, false}, {-1.0f, false}};
  for (const auto &c : levels)
    EXPECT_EQ(c.accepted, channel_->SetAudioEffectLevel(c.level)) << "level " << c.level;
  // 100.5 and -1 were tried after 100, so a refused level must not have reached the writer.
  EXPECT_EQ(100.0f, writer_->level);
}

// Each name takes the next slot, a repeated one too: ECHO twice and PHASER give 2, 2, 10, and
// TREMOLO finds no slot left. Slots without a name are set to 0. One channel and writer serve all
// cases, and nothing here resets the level between them.
TEST_F(LumoChannelTest, MaskEffectsFillTheSlotsInOrder) {
  const struct {
    const char *name;
    std::vector<std::string> effects;
    float level;
    int slots[3];
    float level_after;
  } cases[] = {
      {"names in any case and an unknown one",
       {"echo", "Troll_Voice", "ROBOT"},
       2.5f,
       {2, 16, 0},
       2.5f},
      {"fewer names clear the other slots", {"CHORUS"}, 50.0f, {1, 0, 0}, 50.0f},
      {"a fourth name is refused", {"ECHO", "ECHO", "PHASER", "TREMOLO"}, 1.0f, {2, 2, 10}, 1.0f},
      {"a level of 0.01 is refused and leaves level 1", {}, 0.01f, {0, 0, 0}, 1.0f},
  };
  for (const auto &c : cases) {
    // No case expects 9, so a slot the call failed to write shows up instead of passing for a
    // cleared one.
    for (auto &effect : writer_->effects)
      effect = static_cast<voip::e_AudioEffect>(9);
    mask::MaskProp properties;
    properties.effects = c.effects;
    properties.effect_level = c.level;
    channel_->ApplyMaskEffects(properties);
    for (int slot = 0; slot < 3; ++slot)
      EXPECT_EQ(static_cast<int>(writer_->effects[slot]), c.slots[slot]) << c.name << " " << slot;
    EXPECT_FLOAT_EQ(writer_->level, c.level_after) << c.name;
  }
}

TEST_F(LumoChannelTest, StartRefusedWhileRecordingOrWithoutTheMicrophone) {
  // Only the first start meets a refusing microphone. The second, with the same id, must succeed,
  // so a refused start may leave nothing behind that blocks the next.
  EXPECT_CALL(voe_, StartRecording()).WillOnce(Return(false)).WillRepeatedly(Return(true));
  EXPECT_FALSE(channel_->StartSnap("a", false, static_cast<voip::VoipSnapMode>(1), 0));
  EXPECT_FALSE(channel_->recording());
  // Set after the refused start and expected once: the channel attaches itself for frames when the
  // snap really starts, and the refused "b" does not attach it again.
  EXPECT_CALL(vie_, SetRecordingCallback(channel_.get()));
  EXPECT_TRUE(channel_->StartSnap("a", false, static_cast<voip::VoipSnapMode>(1), 0));
  EXPECT_EQ(1, writer_->quality_mode);
  EXPECT_FALSE(channel_->StartSnap("b", false, static_cast<voip::VoipSnapMode>(2), 0))
      << "already recording";
}

TEST_F(LumoChannelTest, RecordsSoundAndFramesOnlyWhileASnapRuns) {
  // Holds 160 samples for each of two channels; the mono call uses the first 160 values.
  std::vector<int16_t> block(320, 1);
  // No snap runs yet, so neither this block nor the frame after it may show in the totals at the
  // end.
  channel_->Process(-1, webrtc::kRecordingPreprocessing, block.data(), 160, 16000, true);
  channel_->OnRecordingFrame(Frame(4, 2, 0));
  ASSERT_TRUE(channel_->StartSnap("a", false, static_cast<voip::VoipSnapMode>(0), 0));
  channel_->Process(-1, webrtc::kRecordingPreprocessing, block.data(), 160, 16000, true);
  channel_->Process(-1, webrtc::kRecordingPreprocessing, block.data(), 160, 16000, false);
  channel_->OnRecordingFrame(Frame(4, 2, 0));
  unsigned a = 0, b = 0;
  // Each stop detaches, also when nothing runs.
  EXPECT_CALL(vie_, SetRecordingCallback(nullptr)).Times(2);
  // Both stops ask for this mode, although the second one answers false.
  EXPECT_CALL(voe_, SetAudioModeControl(1)).Times(2);
  EXPECT_TRUE(channel_->StopSnap(&a, &b));
  EXPECT_EQ(3u, a);
  EXPECT_EQ(4u, b);
  channel_->OnRecordingFrame(Frame(4, 2, 0));
  EXPECT_EQ(480u, writer_->audio_samples) << "one stereo and one mono block";
  EXPECT_EQ(1u, writer_->frames);
  EXPECT_FALSE(channel_->StopSnap(&a, &b)) << "nothing runs";
}

TEST_F(LumoChannelTest, ThumbnailIsTheFirstFrameUpright) {
  ASSERT_TRUE(channel_->StartSnap("a", true, static_cast<voip::VoipSnapMode>(0), 0));
  // A 4x2 frame turned by 90 degrees becomes 2 wide and 4 high, and at two bytes a pixel that
  // makes 16 bytes. The second frame must give no picture. RunMessages is not called, so the
  // report has to come from within OnRecordingFrame.
  EXPECT_CALL(observer_, OnSnapPicture(testing::SizeIs(2u * 4 * 2), 2u, 4u)).Times(1);
  channel_->OnRecordingFrame(Frame(4, 2, 90));
  channel_->OnRecordingFrame(Frame(4, 2, 90));
}

// With a duration of 2 seconds nothing happens at 1999 ms, the first Prepare comes at 2000 and the
// second at 4000, so the timer has to set itself again after each tick.
TEST_F(LumoChannelTest, TimerPreparesTheWriterEachPeriodOfTheRunningSnap) {
  ASSERT_TRUE(channel_->StartSnap("a", false, static_cast<voip::VoipSnapMode>(0), 2));
  clock_.AdvanceTimeMillis(1999);
  RunMessages();
  EXPECT_EQ(0, writer_->prepares);
  clock_.AdvanceTimeMillis(1);
  RunMessages();
  EXPECT_EQ(1, writer_->prepares);
  clock_.AdvanceTimeMillis(2000);
  RunMessages();
  EXPECT_EQ(2, writer_->prepares);
  unsigned a = 0, b = 0;
  channel_->StopSnap(&a, &b);
  // Reaches 6000 ms, when a third tick would have been due.
  clock_.AdvanceTimeMillis(2000);
  RunMessages();
  EXPECT_EQ(2, writer_->prepares) << "the timer ends with the snap";
}

// A page's duration of 2^31 - 1 seconds neither overflows nor fires at once: a file a day.
TEST_F(LumoChannelTest, LongestTimerPeriodIsADay) {
  ASSERT_TRUE(channel_->StartSnap("a", false, static_cast<voip::VoipSnapMode>(0), 2147483647));
  // The period is held to 86,400,000 ms. The requested seconds times 1000 would be
  // 2,147,483,647,000, far beyond 32 bits.
  clock_.AdvanceTimeMillis(24 * 3600 * 1000 - 1);
  RunMessages();
  EXPECT_EQ(0, writer_->prepares);
  clock_.AdvanceTimeMillis(1);
  RunMessages();
  EXPECT_EQ(1, writer_->prepares);
}

// A duration of 0 means no timer at all, not a period of zero that would be due at once.
TEST_F(LumoChannelTest, NoTimerWithoutDuration) {
  ASSERT_TRUE(channel_->StartSnap("a", false, static_cast<voip::VoipSnapMode>(0), 0));
  clock_.AdvanceTimeMillis(60000);
  RunMessages();
  EXPECT_EQ(0, writer_->prepares);
}

TEST_F(LumoChannelTest, WriterOutputReachesThePageUnlessCancelled) {
  ASSERT_TRUE(channel_->StartSnap("snap-1", false, static_cast<voip::VoipSnapMode>(0), 0));
  const uint8_t bytes[] = {9, 8, 7};
  EXPECT_CALL(observer_, OnSnapStatus("snap-1", static_cast<SnapRecordingStatus>(1), 5u, 6u,
                                      std::vector<uint8_t>{9, 8, 7}));
  writer_observer_->OnWriterOutput(5, 6, bytes, sizeof(bytes), 64, 48);
  RunMessages();
  // Proves that the report arrived before the cancel and clears the expectation, so the ban on
  // reports below stands alone.
  testing::Mock::VerifyAndClearExpectations(&observer_);

  EXPECT_TRUE(channel_->CancelSnap(0));
  EXPECT_EQ(1, writer_->flushes);
  EXPECT_CALL(observer_, OnSnapStatus(_, _, _, _, _)).Times(0);
  // The writer may still deliver after a cancel; the channel has to drop it.
  writer_observer_->OnWriterOutput(5, 6, bytes, sizeof(bytes), 64, 48);
  RunMessages();
}

// A file the writer could not finish while the snap runs is a snap that was not written; once a
// stop or cancel began, the stop's answer says so and nothing more is reported.
TEST_F(LumoChannelTest, WriterFailureIsASnapNotWritten) {
  ASSERT_TRUE(channel_->StartSnap("snap-1", false, static_cast<voip::VoipSnapMode>(0), 0));
  EXPECT_CALL(observer_, OnSnapStatus("snap-1", static_cast<SnapRecordingStatus>(8), 0u, 0u,
                                      std::vector<uint8_t>{}));
  // The failure does not end the snap: it is reported with status 8, and the snap still has to be
  // stopped below.
  writer_observer_->OnWriterFailed();
  RunMessages();
  testing::Mock::VerifyAndClearExpectations(&observer_);

  EXPECT_CALL(observer_, OnSnapStatus(_, _, _, _, _)).Times(0);
  // Makes the writer's Stop answer false, which StopSnap is expected to pass on.
  writer_->written = false;
  unsigned a = 0, b = 0;
  EXPECT_FALSE(channel_->StopSnap(&a, &b));
  writer_observer_->OnWriterFailed();
  RunMessages();
  // `written` is still false here, yet CancelSnap must answer true: a cancel does not depend on a
  // finished file.
  ASSERT_TRUE(channel_->StartSnap("snap-2", false, static_cast<voip::VoipSnapMode>(0), 0));
  EXPECT_TRUE(channel_->CancelSnap(0));
  writer_observer_->OnWriterFailed();
  RunMessages();
}

// Sound, frames and writer output arrive on their own threads while "voip.w" starts and stops
// snaps; the run fails under ThreadSanitizer when the flags they read are not safe to share.
TEST_F(LumoChannelTest, MediaThreadsRaceWithSnapStartsAndStops) {
  // Nothing is counted or compared, since how the threads interleave differs from run to run.
  constexpr int kRounds = 200;
  std::thread recording_thread([this] {
    std::vector<int16_t> block(160, 3);
    for (int i = 0; i < kRounds; ++i)
      channel_->Process(-1, webrtc::kRecordingPreprocessing, block.data(), 160, 16000, false);
  });
  std::thread capture_thread([this] {
    const webrtc::VideoFrame frame = Frame(4, 2, 0);
    for (int i = 0; i < kRounds; ++i)
      channel_->OnRecordingFrame(frame);
  });
  std::thread writer_thread([this] {
    const uint8_t byte = 1;
    // writer_observer_ was set in SetUp, before this thread began, so reading it here needs no
    // lock.
    for (int i = 0; i < kRounds; ++i)
      writer_observer_->OnWriterOutput(1, 2, &byte, 1, 64, 48);
  });
  // This loop plays "voip.w". Even rounds stop and odd ones cancel, so both ways out meet the
  // media threads, and the thumbnail is asked for to bring in the picture path.
  for (int i = 0; i < kRounds; ++i) {
    channel_->StartSnap("snap-" + std::to_string(i), true, static_cast<voip::VoipSnapMode>(0), 0);
    RunMessages();
    unsigned a = 0, b = 0;
    if (i % 2 == 0)
      channel_->StopSnap(&a, &b);
    else
      channel_->CancelSnap(0);
  }
  // The threads use the fixture and the kept observer pointer, so they must end before teardown.
  // The last RunMessages then handles what they posted.
  recording_thread.join();
  capture_thread.join();
  writer_thread.join();
  RunMessages();
}

} // namespace
} // namespace voip2
