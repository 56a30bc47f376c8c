// The sound layer's real-device path without hardware: an ALSA configuration of the test's own
// stands in for a card, with a capture PCM that reads a raw tone file and a playback PCM that
// writes a WAV file, both over ALSA's null device; each back-end runs its round trip through it.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "testing/virtual_device_fixture.h"
#include "testing/wav_file.h"
#include "gtest/gtest.h"

namespace webrtc {
namespace {

class AlsaDeviceTest : public test::VirtualDeviceTest, public testing::WithParamInterface<int> {
protected:
  void SetUp() override {
    VirtualDeviceTest::SetUp();
    // Five seconds of a 440 Hz tone for the capture PCM to read.
    std::vector<int16_t> tone(48000 * 5);
    for (size_t i = 0; i < tone.size(); ++i)
      tone[i] = int16_t(8000 * std::sin(2 * 3.14159265358979 * 440 * double(i) / 48000));
    std::ofstream(Path("in.raw"), std::ios::binary)
        .write(reinterpret_cast<const char *>(tone.data()), std::streamsize(tone.size() * 2));
    std::ofstream(Path("asound.conf"))
        << "pcm.test_mic { type file slave.pcm { type null } file \"/dev/null\" infile \""
        << Path("in.raw") << "\" format \"raw\" }\n"
        << "pcm.test_spk { type file slave.pcm { type null } file \"" << Path("out.wav")
        << "\" format \"wav\" }\n";
    setenv("ALSA_CONFIG_PATH", Path("asound.conf").c_str(), 1);
  }
  void TearDown() override {
    VirtualDeviceTest::TearDown();
    unsetenv("ALSA_CONFIG_PATH");
  }
};

TEST_P(AlsaDeviceTest, ToneCapturedFromOnePcmIsPlayedToAnotherWithoutGaps) {
  const std::string formats = ",rate=48000,channels=1,rate=48000,channels=2";
  AddEndpoint("capture,id=alsa-mic,name=ALSA microphone,alsa=test_mic" + formats);
  AddEndpoint("render,id=alsa-spk,name=ALSA speaker,alsa=test_spk" + formats);
  // The Wave back-end's playout buffer starts at 80 ms and grows to 150 ms when its device ran
  // dry (a loaded machine): what it then asks for ahead must already be recorded.
  ResetTransport(0, 150);
  CreateModule(GetParam());
  int layer = -1;
  ASSERT_EQ(0, module_->ActiveAudioLayer(&layer));
  EXPECT_EQ(GetParam(), layer);
  StartBoth();
  ASSERT_TRUE(transport_.WaitForBlocks(200, 200)) << "two seconds of blocks";
  StopBoth();
  RemoveEndpoints(); // closes the PCMs, which finishes the file
  EXPECT_EQ(0u, transport_.underruns()) << "playout ran out of recorded audio";

  ExpectToneWithoutGaps(Path("out.wav"));
}

INSTANTIATE_TEST_SUITE_P(BackEnds, AlsaDeviceTest,
                         testing::Values(int(AudioDeviceModule::kWindowsCoreAudio),
                                         int(AudioDeviceModule::kWindowsWaveAudio)));

} // namespace
} // namespace webrtc
