/*
 * Checks the block buffer against a mock transport and against the WAV files it writes. The cases
 * cover channel selection, refused calls, missing format or transport, level and delay reporting,
 * and playout. Sample values are chosen so that a swapped channel, a lost block or a short copy
 * changes an expected number. The last test has ffmpeg decode the playout copy, so the file is
 * judged by a reader other than the project's own.
 */
#include "audio/device/audio_device_buffer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "testing/ffmpeg_tool.h"
#include "testing/temp_folder.h"
#include "testing/wav_file.h"

namespace webrtc {
namespace {

using ::testing::_;
using ::testing::DoAll;
using ::testing::Return;
using ::testing::SetArgReferee;

// Stands in for the voice engine. The arguments seen here are the only view the tests have of what
// the buffer passes on.
class MockTransport : public AudioTransport {
public:
  MOCK_METHOD(int32_t, RecordedDataIsAvailable,
              (const void *, uint32_t, uint8_t, uint8_t, uint32_t, uint32_t, int32_t, uint32_t,
               uint32_t &),
              (override));
  MOCK_METHOD(int32_t, NeedMorePlayData, (uint32_t, uint8_t, uint8_t, uint32_t, void *, uint32_t &),
              (override));
};

// Left samples count up from 0 and right ones down from -1, so the sign tells the channel and the
// size tells the frame: frame 5 is the pair 5, -6.
std::vector<int16_t> Interleaved(int frames) {
  std::vector<int16_t> samples;
  for (int i = 0; i < frames; ++i) {
    samples.push_back(static_cast<int16_t>(i));      // left
    samples.push_back(static_cast<int16_t>(-1 - i)); // right
  }
  return samples;
}

TEST(AudioDeviceBufferTest, ChannelChoiceOfStereoRecording) {
  struct Case {
    int choice;
    uint8_t bytes_per_sample, channels;
    int16_t first, second;
  };
  // The last two columns are the first two delivered samples. Left alone gives 0, 1 from frames 0
  // and 1; right alone gives -1, -2; both channels give frame 0 as 0, -1.
  const Case cases[] = {{0, 2, 1, 0, 1}, {1, 2, 1, -1, -2}, {2, 4, 2, 0, -1}};
  talk_base::TempFolder folder;
  for (const Case &c : cases) {
    AudioDeviceBuffer buffer;
    MockTransport transport;
    buffer.RegisterAudioCallback(&transport);
    buffer.SetRecordingSampleRate(48000);
    buffer.SetRecordingChannels(2);
    // Comes after the channel count, since the choice is refused while recording is mono.
    ASSERT_EQ(0, buffer.SetRecordingChannel(c.choice));
    const std::string copy = folder.path() + "choice" + std::to_string(c.choice) + ".wav";
    ASSERT_EQ(0, buffer.StartInputFileRecording(copy.c_str()));
    const std::vector<int16_t> input = Interleaved(480);
    ASSERT_EQ(0, buffer.SetRecordedBuffer(input.data(), 480));
    // Closed before it is read back, so that the file is complete.
    buffer.StopInputFileRecording();
    testing_media::WavContent copied;
    ASSERT_TRUE(testing_media::ReadWav(copy, copied));
    EXPECT_EQ(c.channels, copied.channels) << "choice " << c.choice;
    // The sample count covers all channels: 480 for a single channel, 960 for both.
    EXPECT_EQ(480u * c.channels, copied.samples.size()) << "choice " << c.choice;
    // A single channel of a stereo recording is mono: the engine reads no more than it holds.
    EXPECT_CALL(transport, RecordedDataIsAvailable(_, 480u, c.bytes_per_sample, c.channels, 48000u,
                                                   _, _, _, _))
        .WillOnce([&](const void *samples, uint32_t, uint8_t, uint8_t, uint32_t, uint32_t, int32_t,
                      uint32_t, uint32_t &) {
          const int16_t *s = static_cast<const int16_t *>(samples);
          EXPECT_EQ(c.first, s[0]) << "choice " << c.choice;
          EXPECT_EQ(c.second, s[1]) << "choice " << c.choice;
          return 0;
        });
    EXPECT_EQ(0, buffer.DeliverRecordedData());
  }
}

// A refused call must change nothing: the channel choice keeps its default of 2, and an oversized
// block leaves the earlier one ready for delivery.
TEST(AudioDeviceBufferTest, RefusalsKeepTheStateAsItWas) {
  AudioDeviceBuffer buffer;
  buffer.SetRecordingChannels(1);
  EXPECT_EQ(-1, buffer.SetRecordingChannel(0)) << "mono recording has no channel choice";
  int choice = -1;
  buffer.RecordingChannel(&choice);
  EXPECT_EQ(2, choice);

  MockTransport transport;
  buffer.RegisterAudioCallback(&transport);
  buffer.SetRecordingSampleRate(48000);
  buffer.SetRecordingChannels(2);
  // One array serves both calls: its first 480 frames are the accepted block, all 961 the refused
  // one.
  const std::vector<int16_t> input = Interleaved(961);
  ASSERT_EQ(0, buffer.SetRecordedBuffer(input.data(), 480));
  // 961 frames of 4 bytes are one frame more than the 3840 bytes that fit.
  EXPECT_EQ(-1, buffer.SetRecordedBuffer(input.data(), 961)) << "3844 bytes";
  // The delivery that follows still passes the block the buffer holds.
  EXPECT_CALL(transport, RecordedDataIsAvailable(_, 480u, 4, 2, _, _, _, _, _)).WillOnce(Return(0));
  EXPECT_EQ(0, buffer.DeliverRecordedData());
}

TEST(AudioDeviceBufferTest, DeliveryWithoutFormatOrTransport) {
  AudioDeviceBuffer buffer;
  const int16_t block[160] = {};
  // The frame size is still 0 here, which is what causes the refusal.
  EXPECT_EQ(-1, buffer.SetRecordedBuffer(block, 160)) << "no format yet";
  EXPECT_EQ(-1, buffer.DeliverRecordedData());
  buffer.SetRecordingSampleRate(16000);
  buffer.SetRecordingChannels(1);
  ASSERT_EQ(0, buffer.SetRecordedBuffer(block, 160));
  EXPECT_EQ(0, buffer.DeliverRecordedData()) << "no transport";
  EXPECT_EQ(0u, buffer.NewMicLevel());

  MockTransport transport;
  buffer.RegisterAudioCallback(&transport);
  buffer.SetCurrentMicLevel(77);
  // The transport is expected to see the sum, 20 + 30 = 50, and the drift unchanged.
  buffer.SetVQEData(20, 30, -5);
  // Two WillOnce actions also mean exactly two calls. Argument 8, counted from zero, is the new
  // microphone level: the first call sets 120 and succeeds, the second sets 99 but fails, so 99
  // must be ignored.
  EXPECT_CALL(transport, RecordedDataIsAvailable(_, 160u, 2, 1, 16000u, 50u, -5, 77u, _))
      .WillOnce(DoAll(SetArgReferee<8>(120u), Return(0)))
      .WillOnce(DoAll(SetArgReferee<8>(99u), Return(-1)));
  buffer.DeliverRecordedData();
  EXPECT_EQ(120u, buffer.NewMicLevel());
  // No new block was set in between, so this delivers the same 160 samples a second time.
  EXPECT_EQ(0, buffer.DeliverRecordedData()) << "the transport's failure is not passed on";
  EXPECT_EQ(120u, buffer.NewMicLevel()) << "a failed delivery keeps the previous level";
}

TEST(AudioDeviceBufferTest, PlayoutRequestsAndLimits) {
  AudioDeviceBuffer buffer;
  EXPECT_EQ(-1, buffer.RequestPlayoutData(480)) << "no format";
  buffer.SetPlayoutSampleRate(48000);
  buffer.SetPlayoutChannels(1);
  // Nothing was produced, hence 0, yet the request is accepted and its size kept. That is why
  // GetPlayoutData() below still reports 480.
  EXPECT_EQ(0, buffer.RequestPlayoutData(480)) << "no transport";
  std::vector<uint8_t> out(AudioDeviceBuffer::kMaxBufferSizeBytes);
  EXPECT_EQ(480, buffer.GetPlayoutData(out.data()));

  buffer.SetPlayoutChannels(2);
  EXPECT_EQ(-1, buffer.RequestPlayoutData(961));

  MockTransport transport;
  buffer.RegisterAudioCallback(&transport);
  EXPECT_CALL(transport, NeedMorePlayData(480u, 4, 2, 48000u, _, _))
      .WillOnce([](uint32_t, uint8_t, uint8_t, uint32_t, void *samples, uint32_t &out_count) {
        // Index 959 is the last sample of 480 stereo frames (480 x 2 - 1). Finding it in the
        // output proves that the copy covers both channels to the end.
        static_cast<int16_t *>(samples)[959] = 1234;
        out_count = 480;
        return 0;
      });
  EXPECT_EQ(480, buffer.RequestPlayoutData(480));
  EXPECT_EQ(480, buffer.GetPlayoutData(out.data()));
  EXPECT_EQ(1234, reinterpret_cast<int16_t *>(out.data())[959]);
}

// Recording and playout use different rates, so a header filled in from the wrong direction would
// show up.
TEST(AudioDeviceBufferTest, WavCopiesOfRecordedAndPlayedBlocks) {
  talk_base::TempFolder folder;
  AudioDeviceBuffer buffer;
  buffer.SetRecordingSampleRate(8000);
  buffer.SetRecordingChannels(1);
  buffer.SetPlayoutSampleRate(32000);
  buffer.SetPlayoutChannels(1);
  const std::string in_path = folder.path() + "in.wav";
  const std::string out_path = folder.path() + "out.wav";
  ASSERT_EQ(0, buffer.StartInputFileRecording(in_path.c_str()));
  ASSERT_EQ(0, buffer.StartOutputFileRecording(out_path.c_str()));
  // The folder doesn't exist, so opening fails. The good path is then opened again to show that a
  // failure doesn't spoil the writer.
  EXPECT_EQ(-1, buffer.StartOutputFileRecording((folder.path() + "no/such/out.wav").c_str()));
  ASSERT_EQ(0, buffer.StartOutputFileRecording(out_path.c_str()));
  int16_t block[80];
  for (int i = 0; i < 80; ++i)
    block[i] = static_cast<int16_t>(i * 3);
  // The same block goes in twice: 2 x 80 = 160 samples, the last of which is 79 x 3 = 237.
  buffer.SetRecordedBuffer(block, 80);
  buffer.SetRecordedBuffer(block, 80);
  // The request alone writes nothing to the file; the copy is made in GetPlayoutData(). With no
  // transport the block still counts for its full 320 samples.
  buffer.RequestPlayoutData(320);
  std::vector<uint8_t> out(AudioDeviceBuffer::kMaxBufferSizeBytes);
  buffer.GetPlayoutData(out.data());
  buffer.StopInputFileRecording();
  buffer.StopOutputFileRecording();

  testing_media::WavContent recorded, played;
  ASSERT_TRUE(testing_media::ReadWav(in_path, recorded));
  EXPECT_EQ(8000, recorded.sample_rate);
  EXPECT_EQ(1, recorded.channels);
  ASSERT_EQ(160u, recorded.samples.size());
  EXPECT_EQ(237, recorded.samples[159]);
  ASSERT_TRUE(testing_media::ReadWav(out_path, played));
  EXPECT_EQ(32000, played.sample_rate);
  EXPECT_EQ(320u, played.samples.size());
}

TEST(AudioDeviceBufferTest, PlayoutCopyDecodesWithFfmpegToThePlayedSamples) {
  if (!testing_media::FfmpegAvailable())
    GTEST_SKIP() << "ffmpeg is missing (package ffmpeg)";
  talk_base::TempFolder folder;
  const std::string path = folder.path() + "played.wav";
  AudioDeviceBuffer buffer;
  MockTransport transport;
  buffer.RegisterAudioCallback(&transport);
  buffer.SetPlayoutSampleRate(48000);
  buffer.SetPlayoutChannels(2);
  ASSERT_EQ(0, buffer.StartOutputFileRecording(path.c_str()));
  // Counts on across all three blocks, from -3000 to -121 over 2880 samples. Each value occurs
  // once, so a repeated, missing or reordered sample makes the comparison fail.
  int16_t next = -3000;
  EXPECT_CALL(transport, NeedMorePlayData(480u, 4, 2, 48000u, _, _))
      .Times(3)
      .WillRepeatedly([&](uint32_t, uint8_t, uint8_t, uint32_t, void *samples, uint32_t &count) {
        int16_t *out = static_cast<int16_t *>(samples);
        for (int i = 0; i < 960; ++i)
          out[i] = next++;
        count = 480;
        return 0;
      });
  std::vector<int16_t> played;
  for (int block = 0; block < 3; ++block) {
    ASSERT_EQ(480, buffer.RequestPlayoutData(480));
    std::vector<int16_t> out(960);
    ASSERT_EQ(480, buffer.GetPlayoutData(out.data()));
    played.insert(played.end(), out.begin(), out.end());
  }
  // The file has to be closed before ffmpeg reads it.
  buffer.StopOutputFileRecording();
  std::vector<int16_t> decoded;
  ASSERT_TRUE(testing_media::DecodeWithFfmpeg(path, decoded));
  EXPECT_EQ(played, decoded);
}

} // namespace
} // namespace webrtc
