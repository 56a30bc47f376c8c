#include "audio/device/audio_device_dummy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "audio/device/audio_device_buffer.h"
#include "testing/ffmpeg_tool.h"
#include "testing/temp_folder.h"
#include "testing/wav_file.h"

namespace webrtc {
namespace {

// Keeps every recorded block and counts playout requests; waits are bounded.
class RecordingTransport : public AudioTransport {
public:
  struct Block {
    uint32_t samples;
    uint8_t channels;
    uint32_t rate;
    std::vector<int16_t> data;
  };

  int32_t RecordedDataIsAvailable(const void *samples, uint32_t n, uint8_t, uint8_t channels,
                                  uint32_t rate, uint32_t, int32_t, uint32_t, uint32_t &) override {
    std::lock_guard<std::mutex> lock(mutex_);
    const int16_t *s = static_cast<const int16_t *>(samples);
    blocks_.push_back({n, channels, rate, std::vector<int16_t>(s, s + n * channels)});
    changed_.notify_all();
    return 0;
  }
  int32_t NeedMorePlayData(uint32_t n, uint8_t, uint8_t, uint32_t rate, void *,
                           uint32_t &out) override {
    std::lock_guard<std::mutex> lock(mutex_);
    play_requests_.push_back({n, 1, rate, {}});
    out = n;
    changed_.notify_all();
    return 0;
  }

  bool WaitFor(size_t blocks, size_t play_requests) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] {
      return blocks_.size() >= blocks && play_requests_.size() >= play_requests;
    });
  }
  std::vector<Block> Blocks() {
    std::lock_guard<std::mutex> lock(mutex_);
    return blocks_;
  }
  std::vector<Block> PlayRequests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return play_requests_;
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Block> blocks_;
  std::vector<Block> play_requests_;
};

class AudioDeviceDummyTest : public testing::Test {
protected:
  void SetUp() override {
    buffer_.RegisterAudioCallback(&transport_);
    device_.AttachAudioBuffer(&buffer_);
  }
  void StartBoth() {
    ASSERT_EQ(0, device_.Init());
    ASSERT_EQ(0, device_.InitRecording());
    ASSERT_EQ(0, device_.StartRecording());
    ASSERT_EQ(0, device_.InitPlayout());
    ASSERT_EQ(0, device_.StartPlayout());
  }

  talk_base::TempFolder folder_;
  RecordingTransport transport_;
  AudioDeviceBuffer buffer_;
  AudioDeviceDummy device_{-1};
};

TEST_F(AudioDeviceDummyTest, SilenceWithoutSourceAndPlayoutAt32k) {
  StartBoth();
  ASSERT_TRUE(transport_.WaitFor(3, 3));
  for (const auto &block : transport_.Blocks()) {
    EXPECT_EQ(160u, block.samples);
    EXPECT_EQ(1, block.channels);
    EXPECT_EQ(16000u, block.rate);
    for (int16_t s : block.data)
      ASSERT_EQ(0, s);
  }
  for (const auto &request : transport_.PlayRequests()) {
    EXPECT_EQ(320u, request.samples);
    EXPECT_EQ(32000u, request.rate);
  }
  EXPECT_EQ(0, device_.Terminate());
  EXPECT_FALSE(device_.Initialized());
}

TEST_F(AudioDeviceDummyTest, SourceFilePlaysOnceThenSilence) {
  const std::string path = folder_.path() + "mic.wav";
  std::vector<int16_t> samples(480 * 3);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<int16_t>(1 + i % 1000);
  ASSERT_TRUE(testing_media::WriteWav(path, 48000, 1, samples));
  ASSERT_EQ(0, device_.SetMicrophoneSourceFile(path.c_str()));
  EXPECT_EQ(48000u, buffer_.RecordingSampleRate());
  StartBoth();
  ASSERT_TRUE(transport_.WaitFor(5, 0));
  device_.StopRecording();
  const auto blocks = transport_.Blocks();
  for (size_t b = 0; b < blocks.size(); ++b) {
    ASSERT_EQ(480u, blocks[b].samples);
    EXPECT_EQ(48000u, blocks[b].rate);
    const int16_t expected = b < 3 ? samples[b * 480] : 0;
    EXPECT_EQ(expected, blocks[b].data[0]) << "block " << b;
  }
}

TEST_F(AudioDeviceDummyTest, SourceMadeByFfmpegIsDeliveredAsFfmpegDecodesIt) {
  if (!testing_media::FfmpegAvailable())
    GTEST_SKIP() << "ffmpeg is missing (package ffmpeg)";
  // Stereo at 32 kHz fills the device's block exactly; ffmpeg puts a metadata chunk before the
  // samples.
  const std::string path = folder_.path() + "ffmpeg_mic.wav";
  ASSERT_TRUE(testing_media::RunFfmpeg(
      "-f lavfi -i sine=frequency=1000:sample_rate=32000:duration=0.1 -ac 2 -metadata title=mic "
      "-c:a pcm_s16le '" +
      path + "'"));
  std::vector<int16_t> decoded;
  ASSERT_TRUE(testing_media::DecodeWithFfmpeg(path, decoded));
  constexpr size_t kBlock = 320 * 2;
  ASSERT_EQ(10 * kBlock, decoded.size()) << "0.1 s of stereo";
  ASSERT_EQ(0, device_.SetMicrophoneSourceFile(path.c_str()));
  EXPECT_EQ(32000u, buffer_.RecordingSampleRate());
  StartBoth();
  ASSERT_TRUE(transport_.WaitFor(11, 0));
  device_.StopRecording();
  const auto blocks = transport_.Blocks();
  for (size_t b = 0; b < 11; ++b) {
    ASSERT_EQ(320u, blocks[b].samples) << "block " << b;
    ASSERT_EQ(2, blocks[b].channels) << "block " << b;
    const std::vector<int16_t> expected =
        b < 10 ? std::vector<int16_t>(decoded.begin() + static_cast<long>(b * kBlock),
                                      decoded.begin() + static_cast<long>((b + 1) * kBlock))
               : std::vector<int16_t>(kBlock, 0);
    EXPECT_EQ(expected, blocks[b].data) << "block " << b << " (silence after the file)";
  }
}

TEST_F(AudioDeviceDummyTest, SourcesWhoseBlockDoesNotFitAreRefused) {
  struct Case {
    int rate, channels;
    int32_t result;
  };
  const Case cases[] = {{32000, 2, 0},  {48000, 2, -1}, {64000, 1, 0},
                        {96000, 1, -1}, {44100, 2, -1}, {8000, 2, 0}};
  for (const Case &c : cases) {
    const std::string path = folder_.path() + "src.wav";
    ASSERT_TRUE(testing_media::WriteToneWav(path, c.rate, c.channels, 440, 1000, 50));
    EXPECT_EQ(c.result, device_.SetMicrophoneSourceFile(path.c_str()))
        << c.rate << " Hz, " << c.channels << " channels";
  }
  // The last accepted source (8000 Hz stereo) is still in force after a refusal.
  const std::string path = folder_.path() + "big.wav";
  ASSERT_TRUE(testing_media::WriteToneWav(path, 96000, 2, 440, 1000, 50));
  EXPECT_EQ(-1, device_.SetMicrophoneSourceFile(path.c_str()));
  EXPECT_EQ(8000u, buffer_.RecordingSampleRate());
  EXPECT_EQ(2, buffer_.RecordingChannels());
  EXPECT_EQ(-1, device_.SetMicrophoneSourceFile((folder_.path() + "missing.wav").c_str()));
  EXPECT_EQ(0, device_.SetMicrophoneSourceFile(nullptr));
}

TEST_F(AudioDeviceDummyTest, StatesAndFixedAnswers) {
  char name[kAdmMaxDeviceNameSize] = "x";
  char guid[kAdmMaxGuidSize] = "x";
  EXPECT_EQ(0, device_.PlayoutDeviceName(0, name, guid));
  EXPECT_STREQ("", name);
  EXPECT_EQ(-1, device_.PlayoutDeviceName(1, name, guid));
  EXPECT_EQ(-1, device_.SetStereoRecording(true));
  EXPECT_EQ(0, device_.SetStereoRecording(false));
  EXPECT_EQ(-1, device_.StartPlayout()) << "before InitPlayout";
  int layer = 0;
  device_.ActiveAudioLayer(&layer);
  EXPECT_EQ(6, layer);
  EXPECT_EQ(0, device_.InitPlayout());
  EXPECT_EQ(-1, device_.SetPlayoutDevice(0)) << "playout initialised";
  EXPECT_TRUE(device_.SpeakerIsInitialized());
  EXPECT_EQ(0, device_.StartPlayout());
  EXPECT_EQ(-1, device_.InitPlayout()) << "while playing";
  EXPECT_EQ(0, device_.StopPlayout());
  EXPECT_FALSE(device_.Playing());
  EXPECT_FALSE(device_.PlayoutIsInitialized());
  EXPECT_EQ(0, device_.Init());
  EXPECT_EQ(0, device_.Init()) << "a second Init does nothing";
}

} // namespace
} // namespace webrtc
