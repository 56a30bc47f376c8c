/*
 * Drives the device module against a fake back-end whose volumes, range and mute the tests set
 * directly. The message thread object is not started here, so queued volume checks stay put until
 * a test takes them out and runs them by hand, which replaces waiting for real seconds. The cases
 * cover which layers can be created, calls before Init and after Terminate, refused settings, when
 * a volume counts as changed, and that there is one chain of checks which ends on stop, Terminate
 * or deletion.
 */
#include "audio/device/audio_device_module_impl.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/thread.h"
#include "testing/fake_audio_back_end.h"

namespace webrtc {
namespace {

// Keeps the volume and mute events in the order they came, so a test can check both how many were
// sent and what each one said.
class RecordingObserver : public AudioDeviceObserver {
public:
  void OnVolumeChanged(int kind, float volume) override { volumes.push_back({kind, volume}); }
  void OnMuteChanged(int kind, bool muted) override { mutes.push_back({kind, muted}); }
  void OnStatisticsEvent(int) override {}
  void OnDeviceStatus(int) override {}
  void OnDevicePath(int) override {}

  std::vector<std::pair<int, float>> volumes;
  std::vector<std::pair<int, bool>> mutes;
};

class AudioDeviceModuleTest : public testing::Test {
protected:
  void SetUp() override {
    auto back_end = std::make_unique<test::VolumeBackEnd>();
    // Taken before the move: the module owns the fake from then on, so this pointer is valid only
    // as long as module_ is.
    back_end_ = back_end.get();
    module_.reset(AudioDeviceModuleImpl::Create(-1, &message_thread_, std::move(back_end)));
    ASSERT_NE(nullptr, module_);
    module_->RegisterEventObserver(&observer_);
  }

  AudioDeviceModuleImpl *handler() { return static_cast<AudioDeviceModuleImpl *>(module_.get()); }
  talk_base::MessageList TakeQueued() {
    talk_base::MessageList removed;
    // Clear moves the module's pending messages into the list, delayed ones included, and leaves
    // none of them on the thread.
    message_thread_.Clear(handler(), talk_base::kAnyMessageId, &removed);
    return removed;
  }
  // The number of volume checks queued on the message thread (they stay queued).
  int QueuedChecks() {
    talk_base::MessageList queued = TakeQueued();
    // Counting means removing, so each check is posted again. Its delay starts afresh, which is
    // harmless because nothing here waits for it.
    for (talk_base::Message &m : queued)
      message_thread_.PostDelayed(AudioDeviceModuleImpl::kVolumeCheckIntervalMs, m.phandler,
                                  m.message_id, m.pdata);
    return static_cast<int>(queued.size());
  }
  // Runs the queued check as if its second had passed.
  void Tick() {
    // The check is removed before it runs, so whatever is queued afterwards was queued by this
    // very run. Exactly one is expected; none or two fail the test.
    talk_base::MessageList queued = TakeQueued();
    ASSERT_EQ(1u, queued.size());
    handler()->OnMessage(&queued.front());
  }

  // Declared before module_ and therefore destroyed after it: the module's destructor still clears
  // its messages from this thread. The same order keeps observer_ alive for the module.
  talk_base::Thread message_thread_;
  test::VolumeBackEnd *back_end_ = nullptr;
  RecordingObserver observer_;
  std::unique_ptr<AudioDeviceModule> module_;
};

TEST(AudioDeviceModuleCreateTest, LayersWithAndWithoutBackEnd) {
  struct Case {
    int layer;
    bool created;
  };
  // Layer 6 is the one with a back-end; its neighbours 5 and 7 and the value -1 must give null.
  const Case cases[] = {{6, true}, {3, false}, {4, false}, {5, false}, {-1, false}, {7, false}};
  for (const Case &c : cases) {
    // A null message thread will do here, as nothing is initialised and no check gets queued.
    std::unique_ptr<AudioDeviceModule> module(AudioDeviceModuleImpl::Create(-1, nullptr, c.layer));
    EXPECT_EQ(c.created, module != nullptr) << "layer " << c.layer;
    if (module) {
      int layer = 0;
      EXPECT_EQ(0, module->ActiveAudioLayer(&layer));
      EXPECT_EQ(6, layer);
    }
  }
}

TEST_F(AudioDeviceModuleTest, NothingReachesTheBackEndBeforeInit) {
  EXPECT_EQ(-1, module_->PlayoutDevices());
  EXPECT_FALSE(module_->Playing());
  EXPECT_EQ(-1, module_->InitPlayout());
  EXPECT_EQ(-1, module_->StartRawOutputFileRecording("x.wav"));
  EXPECT_EQ(0, module_->Terminate()) << "terminate without init";
  ASSERT_EQ(0, module_->Init());
  EXPECT_EQ(0, module_->Init());
  EXPECT_EQ(1, module_->PlayoutDevices());
  EXPECT_EQ(-1, module_->StartRawOutputFileRecording(nullptr));
  EXPECT_EQ(0, module_->Terminate());
  EXPECT_EQ(-1, module_->PlayoutDevices()) << "after terminate";
}

TEST_F(AudioDeviceModuleTest, RefusedSettings) {
  ASSERT_EQ(0, module_->Init());
  struct Case {
    int type;
    uint16_t size_ms;
    int32_t result;
  };
  // The two refused sizes lie just outside the range for type 0 and the next two on its ends; the
  // last case shows that type 1 takes a size below 10.
  const Case cases[] = {{0, 9, -1}, {0, 251, -1}, {0, 10, 0}, {0, 250, 0}, {1, 5, 0}};
  for (const Case &c : cases)
    EXPECT_EQ(c.result, module_->SetPlayoutBuffer(c.type, c.size_ms)) << c.type << "/" << c.size_ms;

  uint32_t rate = 0;
  module_->RecordingSampleRate(&rate);
  EXPECT_EQ(16000u, rate);
  ASSERT_EQ(0, module_->SetStereoRecording(true));
  ASSERT_EQ(0, module_->InitRecording());
  EXPECT_EQ(-1, module_->SetStereoRecording(false)) << "recording initialised";
  EXPECT_EQ(0, module_->SetRecordingChannel(1)) << "stereo recording has a channel choice";
  int channel = 0;
  module_->RecordingChannel(&channel);
  EXPECT_EQ(1, channel);
  EXPECT_EQ(-1, module_->SetRecordingSampleRate(48000));
  EXPECT_EQ(0, module_->DeviceControlReservedD());
}

TEST_F(AudioDeviceModuleTest, VolumeChangesAreReportedOnce) {
  ASSERT_EQ(0, module_->Init());
  back_end_->mic_volume = 128;
  back_end_->mic_mute = 0;
  ASSERT_EQ(0, module_->InitRecording());
  ASSERT_EQ(1u, observer_.volumes.size());
  EXPECT_EQ(0, observer_.volumes[0].first);
  EXPECT_FLOAT_EQ(128.0f / 255.0f, observer_.volumes[0].second);
  ASSERT_EQ(1u, observer_.mutes.size());

  Tick();
  EXPECT_EQ(1u, observer_.volumes.size()) << "an unchanged volume is not reported again";

  // The fake fails its read for -1. The module then forgets the last volume, so the same 128
  // counts as a change on the following tick.
  back_end_->mic_volume = -1;
  Tick();
  back_end_->mic_volume = 128;
  Tick();
  EXPECT_EQ(2u, observer_.volumes.size()) << "after a failed read the volume is new again";

  back_end_->speaker_volume = 10;
  // A range of 0 would mean dividing by zero, so the speaker's 10 goes unreported and is not
  // remembered either; it still counts as new once the range is 20, giving 10 / 20 = 0.5.
  back_end_->max_volume = 0;
  Tick();
  Tick();
  EXPECT_EQ(2u, observer_.volumes.size()) << "a range of 0 is never reported";
  back_end_->max_volume = 20;
  Tick();
  ASSERT_EQ(3u, observer_.volumes.size());
  EXPECT_EQ(1, observer_.volumes[2].first);
  EXPECT_FLOAT_EQ(0.5f, observer_.volumes[2].second);
}

TEST_F(AudioDeviceModuleTest, OnePollingChainWhateverTheInitialisations) {
  ASSERT_EQ(0, module_->Init());
  module_->InitPlayout();
  module_->InitRecording();
  module_->InitRecording();
  EXPECT_EQ(1, QueuedChecks()) << "one chain, however often initialised";
  module_->InitPlayout();
  Tick();
  EXPECT_EQ(1, QueuedChecks()) << "a tick queues the next check only";

  module_->InitPlayout();
  module_->StartPlayout();
  module_->InitRecording();
  module_->StartRecording();
  module_->StopPlayout();
  Tick();
  EXPECT_EQ(1, QueuedChecks()) << "still recording: polling goes on";
  // Playout was stopped above, so this ends the last active direction. The check already queued
  // runs once more in Tick and queues nothing.
  module_->StopRecording();
  Tick();
  EXPECT_EQ(0, QueuedChecks()) << "nothing plays or records: the chain ends";
}

TEST_F(AudioDeviceModuleTest, StopsEndAndTerminateClearsThePolling) {
  ASSERT_EQ(0, module_->Init());
  module_->InitRecording();
  module_->StartRecording();
  module_->StopRecording();
  Tick();
  EXPECT_EQ(0, QueuedChecks()) << "neither direction active: the chain ends";

  module_->InitPlayout();
  EXPECT_EQ(0, module_->Terminate());
  EXPECT_EQ(0, QueuedChecks()) << "terminate stops the polling";

  ASSERT_EQ(0, module_->Init());
  module_->InitPlayout();
  module_.reset();
  talk_base::MessageList removed;
  // The module is gone, so handler() can't be used; a null handler matches the messages of all
  // handlers.
  message_thread_.Clear(nullptr, talk_base::kAnyMessageId, &removed);
  EXPECT_TRUE(removed.empty()) << "deleting the module removes its queued check";
}

} // namespace
} // namespace webrtc
