// A fixture for back-end tests on virtual endpoints: endpoints added to the process-wide list for
// one test and removed again at its end, and a module of a chosen audio layer over them, driven
// by a loopback transport. Test threads only.
#ifndef TESTING_VIRTUAL_DEVICE_FIXTURE_H_
#define TESTING_VIRTUAL_DEVICE_FIXTURE_H_

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "audio/device/audio_device_module_impl.h"
#include "platform/sound_endpoints/endpoint_registry.h"
#include "testing/fake_audio_transport.h"
#include "testing/temp_folder.h"
#include "testing/wav_file.h"
#include "gtest/gtest.h"

namespace webrtc {
namespace test {

// An engine whose gain control asks for one microphone level and notes the level it is told.
class GainControlTransport : public LoopbackTransport {
public:
  explicit GainControlTransport(uint32_t wanted) : wanted_(wanted) {}
  int32_t RecordedDataIsAvailable(const void *samples, uint32_t samples_per_channel,
                                  uint8_t bytes_per_sample, uint8_t channels,
                                  uint32_t samples_per_sec, uint32_t total_delay_ms,
                                  int32_t clock_drift, uint32_t current_mic_level,
                                  uint32_t &new_mic_level) override {
    LoopbackTransport::RecordedDataIsAvailable(samples, samples_per_channel, bytes_per_sample,
                                               channels, samples_per_sec, total_delay_ms,
                                               clock_drift, current_mic_level, new_mic_level);
    told_level_ = current_mic_level;
    if (!told_once_.exchange(true))
      first_told_level_ = current_mic_level;
    new_mic_level = wanted_;
    return 0;
  }
  uint32_t told_level() const { return told_level_; }
  uint32_t first_told_level() const { return first_told_level_; }

private:
  const uint32_t wanted_;
  std::atomic<uint32_t> told_level_{0};
  std::atomic<bool> told_once_{false};
  std::atomic<uint32_t> first_told_level_{0};
};

class VirtualDeviceTest : public testing::Test {
protected:
  // Only the endpoints a test adds: the machine's sound cards stay out of the list.
  void SetUp() override { setenv(sound_endpoints::EndpointRegistry::kCardsVariable, "off", 1); }
  void TearDown() override { RemoveEndpoints(); }

  void AddEndpoint(const std::string &description) {
    std::vector<std::string> errors;
    ASSERT_EQ(
        1, sound_endpoints::EndpointRegistry::Instance().AddFromDescription(description, &errors))
        << description << (errors.empty() ? "" : ": " + errors.front());
    size_t id = description.find("id=") + 3;
    ids_.push_back(description.substr(id, description.find(',', id) - id));
  }

  // Ends the module first: its streams run on the endpoints.
  void RemoveEndpoints() {
    module_.reset();
    for (const std::string &id : ids_)
      sound_endpoints::EndpointRegistry::Instance().Remove(id);
    ids_.clear();
  }

  std::string Path(const std::string &name) const { return folder_.path() + name; }

  // A module of `layer` on the listed endpoints, initialised, on the first of each kind, mono.
  void CreateModule(int layer) {
    module_.reset(AudioDeviceModuleImpl::Create(0, nullptr, layer));
    ASSERT_TRUE(module_);
    ASSERT_EQ(0, module_->RegisterAudioCallback(&transport_));
    ASSERT_EQ(0, module_->Init());
    ASSERT_EQ(0, module_->SetPlayoutDevice(0));
    ASSERT_EQ(0, module_->SetRecordingDevice(0));
    ASSERT_EQ(0, module_->SetStereoPlayout(false));
    ASSERT_EQ(0, module_->SetStereoRecording(false));
  }

  void StartBoth() {
    ASSERT_EQ(0, module_->InitPlayout());
    ASSERT_EQ(0, module_->InitRecording());
    ASSERT_EQ(0, module_->StartPlayout());
    ASSERT_EQ(0, module_->StartRecording());
  }

  void StopBoth() {
    EXPECT_EQ(0, module_->StopRecording());
    EXPECT_EQ(0, module_->StopPlayout());
  }

  struct DeviceNameCase {
    uint16_t index;
    int32_t result;
    std::string name, id;
  };
  // Each case's RecordingDeviceName result and, where it succeeds, the name and id it gives.
  void ExpectRecordingDeviceNames(const std::vector<DeviceNameCase> &cases) {
    char name[kAdmMaxDeviceNameSize], guid[kAdmMaxGuidSize];
    for (const DeviceNameCase &c : cases) {
      EXPECT_EQ(c.result, module_->RecordingDeviceName(c.index, name, guid)) << c.index;
      if (c.result == 0) {
        EXPECT_EQ(c.name, name) << c.index;
        EXPECT_EQ(c.id, guid) << c.index;
      }
    }
  }

  // The WAV file a render endpoint wrote holds over a second of a 440 Hz tone at 48 kHz mono,
  // without a gap from its first loud sample to its last.
  void ExpectToneWithoutGaps(const std::string &wav) {
    testing_media::WavContent played;
    ASSERT_TRUE(testing_media::ReadWav(wav, played)) << wav;
    EXPECT_EQ(48000, played.sample_rate);
    EXPECT_EQ(1, played.channels);
    EXPECT_GT(testing_media::LoudSamples(played.samples, 4000), 48000u) << "over a second of tone";
    EXPECT_EQ(440, testing_media::DominantFrequency(played.samples, 48000, {220, 440, 880, 1000}));
    EXPECT_EQ(0u, testing_media::ToneBreaks(played.samples, 48000, 440, 200)) << "gaps in the tone";
  }

  // After a loopback run: playout never ran short of recorded audio, `wav` holds the tone
  // without gaps and every recorded block was 10 ms at 48 kHz.
  void ExpectGaplessLoopbackAt48k(const std::string &wav) {
    EXPECT_EQ(0u, transport_.underruns()) << "playout ran out of recorded audio";
    ExpectToneWithoutGaps(wav);
    for (const auto &block : transport_.blocks()) {
      ASSERT_EQ(480u, block.samples_per_channel);
      ASSERT_EQ(48000u, block.rate);
    }
  }

  // With gain control on, the level the engine asks for (`wanted`, on the back-end's volume
  // scale) reaches the microphone as `scalar` through the level writer, and the level reader
  // tells the engine the microphone's level once a second, from the first block on.
  void ExpectGainControlSetsAndReadsTheMicrophoneLevel(int layer, uint32_t wanted, float scalar) {
    AddEndpoint("capture,id=agc-mic,tone=440,rate=48000,channels=1,rate=48000,channels=2");
    AddEndpoint("render,id=agc-spk,file=" + Path("agc.wav") + ",rate=48000,channels=1");
    GainControlTransport engine(wanted);
    CreateModule(layer);
    ASSERT_EQ(0, module_->RegisterAudioCallback(&engine));
    ASSERT_EQ(0, module_->SetAGC(true));
    auto mic = sound_endpoints::EndpointRegistry::Instance().Find("agc-mic");
    mic->SetVolume(0.6f);
    ASSERT_EQ(0, module_->InitRecording());
    uint32_t start_level = 0;
    ASSERT_EQ(0, module_->MicrophoneVolume(&start_level));
    ASSERT_NE(0u, start_level);
    ASSERT_EQ(0, module_->StartRecording());
    EXPECT_TRUE(engine.WaitForBlocks(250, 0)) << "two and a half seconds of blocks";
    EXPECT_EQ(start_level, engine.first_told_level()) << "the first block's level";
    EXPECT_NEAR(scalar, mic->Volume(), 1e-4);
    EXPECT_EQ(wanted, engine.told_level());
    EXPECT_EQ(0, module_->StopRecording());
    RemoveEndpoints(); // the module goes before its transport
  }

  // A fresh transport: a loopback that starts playing back once `preroll_ms` were recorded, or
  // one that plays a tone of its own when `tone_hz` is set.
  void ResetTransport(double tone_hz = 0, size_t preroll_ms = 60) {
    transport_.~LoopbackTransport();
    new (&transport_) LoopbackTransport(tone_hz, preroll_ms);
  }

  talk_base::TempFolder folder_;
  std::vector<std::string> ids_;
  LoopbackTransport transport_;
  std::unique_ptr<AudioDeviceModule> module_;
};

} // namespace test
} // namespace webrtc

#endif // TESTING_VIRTUAL_DEVICE_FIXTURE_H_
