// The engine's capture processing on the shipped processing module, a virtual microphone playing
// a syllabic talker: noise suppression switched on through the engine lowers the floor between
// the syllables in the sent stream and keeps the syllables' level; the gain control the engine
// starts with turns a quiet talker's microphone up.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/voice_engine/built_in_engine_fixture.h"
#include "audio/voice_engine/voe_audio_processing.h"
#include "audio/voice_engine/voe_external_media.h"
#include "testing/test_signals.h"
#include "testing/virtual_device_fixture.h"

namespace webrtc {
namespace {

// The power of each mono block of one point of the capture path.
class BlockPowers : public VoEMediaProcess {
public:
  void Process(int, int, int16_t *samples, int length, int, bool stereo) override {
    const int channels = stereo ? 2 : 1;
    std::vector<int16_t> block(length);
    for (int i = 0; i < length; ++i)
      block[i] = samples[i * channels];
    std::lock_guard<std::mutex> lock(mutex_);
    powers_db_.push_back(test::PowerDb(block, 0, block.size()));
    changed_.notify_all();
  }
  bool WaitForBlocks(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30),
                             [&] { return powers_db_.size() >= count; });
  }
  // The mean power of the quietest (or loudest) fifth of `count` blocks, the last ones or the
  // first.
  double FifthDb(size_t count, bool loudest, bool first = false) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto begin = first ? powers_db_.begin() : powers_db_.end() - static_cast<long>(count);
    std::vector<double> last(begin, begin + static_cast<long>(count));
    std::sort(last.begin(), last.end());
    if (loudest)
      std::reverse(last.begin(), last.end());
    double sum = 0;
    for (size_t i = 0; i < count / 5; ++i)
      sum += last[i];
    return sum / static_cast<double>(count / 5);
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<double> powers_db_;
};

class VoiceEngineProcessingTest : public test::VirtualDeviceTest {
protected:
  // Writes `talker` as the microphone's file and adds the endpoints.
  void AddDevices(const std::vector<int16_t> &talker) {
    ASSERT_TRUE(testing_media::WriteWav(Path("talker.wav"), 16000, 1, talker));
    AddEndpoint("render,id=apm-spk,file=" + Path("speaker.wav") + ",rate=16000,channels=1");
    AddEndpoint("capture,id=apm-mic,file=" + Path("talker.wav") + ",rate=16000,channels=1");
  }

  // An engine on the built-in factory sends `blocks` captured blocks on one channel (PCMU, so
  // processing at 8 kHz); `configure` sets its processing after Init.
  void RunEngine(size_t blocks, const std::function<void(VoEAudioProcessing &)> &configure) {
    test::BuiltInEngineFixture engine;
    ASSERT_NO_FATAL_FAILURE(engine.Start());
    configure(*engine.processing);
    VoEExternalMedia *media = engine.media;
    ASSERT_EQ(0, media->RegisterExternalMediaProcessing(-1, kRecordingPreprocessing, heard_));
    ASSERT_EQ(0, media->RegisterExternalMediaProcessing(-1, kRecordingAllChannelsMixed, sent_));
    ASSERT_NO_FATAL_FAILURE(engine.StartSending());
    EXPECT_TRUE(sent_.WaitForBlocks(blocks)) << blocks << " captured blocks";
    ASSERT_NO_FATAL_FAILURE(engine.StopSending());
    EXPECT_EQ(0, media->DeRegisterExternalMediaProcessing(-1, kRecordingAllChannelsMixed));
    EXPECT_EQ(0, media->DeRegisterExternalMediaProcessing(-1, kRecordingPreprocessing));
  }

  BlockPowers heard_, sent_;
};

TEST_F(VoiceEngineProcessingTest, NoiseSuppressionLowersTheFloorAndKeepsTheTalker) {
  test::SignalMix noisy_talker = test::Noise(300, 3);
  noisy_talker.talker_amplitude = 3000;
  AddDevices(test::MakeSignal(noisy_talker, 16000, 2));
  RunEngine(300, [](VoEAudioProcessing &processing) {
    // Gain control would move the levels the test compares.
    ASSERT_EQ(0, processing._SetAgcStatus(false, 0));
    ASSERT_EQ(0, processing.SetNsStatus(true, 5)); // high
    bool enabled = false;
    int mode = 0;
    ASSERT_EQ(0, processing.GetNsStatus(enabled, mode));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(5, mode);
  });
  // The last second and a half, after the suppressor has learned the noise.
  constexpr size_t kBlocks = 150;
  EXPECT_GT(heard_.FifthDb(kBlocks, false) - sent_.FifthDb(kBlocks, false), 14) << "floor lowered";
  EXPECT_NEAR(heard_.FifthDb(kBlocks, true), sent_.FifthDb(kBlocks, true), 3) << "talker kept";
}

// The engine starts with adaptive analog gain control: for a quiet talker it asks the device for
// a higher microphone volume, so the microphone itself hears the talker louder (the syllables of
// the last second against those of the first).
TEST_F(VoiceEngineProcessingTest, GainControlTurnsAQuietTalkersMicrophoneUp) {
  AddDevices(test::MakeSignal(test::Talker(600), 16000, 2));
  std::shared_ptr<sound_endpoints::VirtualEndpoint> mic =
      sound_endpoints::EndpointRegistry::Instance().Find("apm-mic");
  ASSERT_NE(nullptr, mic);
  mic->SetVolume(0.2f);
  RunEngine(600, [](VoEAudioProcessing &processing) {
    bool enabled = false;
    int mode = 0;
    ASSERT_EQ(0, processing.GetAgcStatus(enabled, mode));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(2, mode) << "adaptive analog";
  });
  // The level climbs slowly by design: about a fifth up in six seconds.
  EXPECT_GT(mic->Volume(), 0.21f) << "from 0.2";
  EXPECT_GT(heard_.FifthDb(100, true) - heard_.FifthDb(100, true, true), 2) << "heard louder";
}

} // namespace
} // namespace webrtc
