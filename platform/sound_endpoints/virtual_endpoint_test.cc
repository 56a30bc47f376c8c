#include "platform/sound_endpoints/virtual_endpoint.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "testing/temp_folder.h"
#include "testing/wav_file.h"
#include "gtest/gtest.h"

namespace sound_endpoints {
namespace {

std::unique_ptr<VirtualEndpoint> Make(const EndpointConfig &config) {
  std::string error;
  std::unique_ptr<VirtualEndpoint> endpoint(VirtualEndpoint::Create(config, &error));
  EXPECT_TRUE(endpoint) << error;
  return endpoint;
}

std::vector<int16_t> Capture(VirtualEndpoint &endpoint, size_t frames, int channels) {
  std::vector<int16_t> samples(frames * channels);
  EXPECT_TRUE(endpoint.Read(samples.data(), frames));
  return samples;
}

std::vector<int16_t> FirstChannel(const std::vector<int16_t> &interleaved, int channels) {
  std::vector<int16_t> mono;
  for (size_t i = 0; i < interleaved.size(); i += channels)
    mono.push_back(interleaved[i]);
  return mono;
}

TEST(VirtualEndpointTest, CaptureSourcesDeliverTheirToneInTheStreamFormat) {
  talk_base::TempFolder folder;
  std::string wav = folder.path() + "in.wav";
  ASSERT_TRUE(testing_media::WriteToneWav(wav, 16000, 1, 1000, 9000, 300));
  struct Case {
    const char *name;
    std::string file;
    double tone;
    EndpointFormat format;
    double expected;
  } cases[] = {
      {"tone stereo 48k", "", 440, {48000, 2}, 440},
      {"tone mono 44.1k", "", 1500, {44100, 1}, 1500},
      {"file at its own rate", wav, 0, {16000, 1}, 1000},
      {"file played at 48k stereo", wav, 0, {48000, 2}, 1000},
  };
  for (const Case &c : cases) {
    EndpointConfig config;
    config.id = c.name;
    config.file = c.file;
    config.tone_hz = c.tone;
    config.formats = {c.format};
    auto endpoint = Make(config);
    ASSERT_TRUE(endpoint);
    ASSERT_TRUE(endpoint->Start(c.format, 0)) << c.name;
    // Longer than the file, so looping shows as a steady tone too.
    std::vector<int16_t> mono = FirstChannel(
        Capture(*endpoint, size_t(c.format.sample_rate / 2), c.format.channels), c.format.channels);
    EXPECT_EQ(c.expected,
              testing_media::DominantFrequency(mono, c.format.sample_rate, {440, 1000, 1500, 3000}))
        << c.name;
    double power =
        testing_media::GoertzelPower(mono.data(), mono.size(), c.expected, c.format.sample_rate);
    EXPECT_GT(power, 1e6) << c.name;
  }
}

TEST(VirtualEndpointTest, FramesComeDueInRealTime) {
  EndpointConfig config;
  config.id = "mic";
  config.formats = {{48000, 1}};
  auto endpoint = Make(config);
  EXPECT_EQ(0, endpoint->FramesDue(1000000)) << "not started";
  ASSERT_TRUE(endpoint->Start({48000, 1}, 1000000));
  EXPECT_FALSE(endpoint->Start({48000, 1}, 1000000)) << "already running";
  EXPECT_EQ(480, endpoint->FramesDue(1010000));
  Capture(*endpoint, 480, 1);
  EXPECT_EQ(0, endpoint->FramesDue(1010000));
  EXPECT_EQ(960, endpoint->FramesDue(1030000));
  endpoint->Stop();
  EXPECT_EQ(0, endpoint->FramesDue(1030000));
  int16_t sample;
  EXPECT_FALSE(endpoint->Read(&sample, 1)) << "stopped";
}

TEST(VirtualEndpointTest, FormatCheckAnswersExactClosestOrUnsupported) {
  EndpointConfig config;
  config.id = "spk";
  config.kind = EndpointKind::kRender;
  config.file = "/dev/null";
  config.formats = {{44100, 2}, {48000, 1}};
  auto endpoint = Make(config);
  struct Case {
    EndpointFormat asked;
    FormatSupport expected;
  } cases[] = {
      {{44100, 2}, FormatSupport::kExact},        {{48000, 1}, FormatSupport::kExact},
      {{48000, 2}, FormatSupport::kClosestMatch}, {{16000, 1}, FormatSupport::kClosestMatch},
      {{0, 1}, FormatSupport::kUnsupported},
  };
  for (const Case &c : cases) {
    EndpointFormat closest{};
    EXPECT_EQ(c.expected, endpoint->CheckFormat(c.asked, &closest))
        << c.asked.sample_rate << "/" << c.asked.channels;
    if (c.expected == FormatSupport::kClosestMatch) {
      EXPECT_EQ((EndpointFormat{44100, 2}), closest);
    }
    if (c.expected != FormatSupport::kExact) {
      EXPECT_FALSE(endpoint->Start(c.asked, 0)) << "a stream runs only in a supported format";
    }
  }
}

TEST(VirtualEndpointTest, RenderWritesAWavWithVolumeAndMuteApplied) {
  talk_base::TempFolder folder;
  EndpointConfig config;
  config.id = "spk";
  config.kind = EndpointKind::kRender;
  config.file = folder.path() + "out.wav";
  config.formats = {{16000, 2}};
  auto endpoint = Make(config);
  ASSERT_TRUE(endpoint->Start({16000, 2}, 0));
  std::vector<int16_t> block = {1000, -1000, 2000, -2000};
  ASSERT_TRUE(endpoint->Write(block.data(), 2));
  endpoint->SetVolume(0.5f);
  ASSERT_TRUE(endpoint->Write(block.data(), 2));
  endpoint->SetMute(true);
  ASSERT_TRUE(endpoint->Write(block.data(), 1));
  int16_t sample = 0;
  EXPECT_FALSE(endpoint->Read(&sample, 1)) << "a render endpoint does not capture";
  endpoint->Stop();
  testing_media::WavContent content;
  ASSERT_TRUE(testing_media::ReadWav(config.file, content));
  EXPECT_EQ(16000, content.sample_rate);
  EXPECT_EQ(2, content.channels);
  EXPECT_EQ((std::vector<int16_t>{1000, -1000, 2000, -2000, 500, -500, 1000, -1000, 0, 0}),
            content.samples);
  EXPECT_FALSE(endpoint->Write(block.data(), 1)) << "stopped";
}

TEST(VirtualEndpointTest, ClockFileTimesClicksAndPlayedBlocks) {
  talk_base::TempFolder folder;
  EndpointConfig mic;
  mic.id = "mic";
  mic.formats = {{48000, 1}};
  mic.click_ms = 100;
  mic.clock_file = folder.path() + "mic.clock";
  auto capture = Make(mic);
  ASSERT_TRUE(capture->Start({48000, 1}, 0));
  const int64_t before_us = SteadyNowUs();
  std::vector<int16_t> heard = Capture(*capture, 12000, 1);
  const int64_t after_us = SteadyNowUs();
  capture->Stop();
  // A 2 kHz burst opens each period; the tone alone fills the rest.
  const double burst = testing_media::GoertzelPower(heard.data() + 4800, 192, 2000, 48000);
  const double between = testing_media::GoertzelPower(heard.data() + 6000, 192, 2000, 48000);
  EXPECT_GT(burst, 100 * between);
  std::istringstream lines(folder.ReadFile("mic.clock"));
  std::string word;
  int rate = 0, channels = 0;
  lines >> word >> rate >> channels;
  EXPECT_EQ("start", word);
  EXPECT_EQ(48000, rate);
  EXPECT_EQ(1, channels);
  std::vector<long long> click_frames, click_us;
  for (long long frame, us; lines >> word >> frame >> us;) {
    EXPECT_EQ("click", word);
    click_frames.push_back(frame);
    click_us.push_back(us);
  }
  ASSERT_EQ((std::vector<long long>{0, 4800, 9600}), click_frames);
  // Read in one block: the clicks sit 100 ms apart before the block's end.
  EXPECT_EQ(100000, click_us[1] - click_us[0]);
  EXPECT_LE(before_us - 250000, click_us[0]);
  EXPECT_GE(after_us, click_us[2]);

  EndpointConfig spk;
  spk.id = "spk";
  spk.kind = EndpointKind::kRender;
  spk.file = folder.path() + "out.wav";
  spk.formats = {{16000, 1}};
  spk.clock_file = folder.path() + "spk.clock";
  auto render = Make(spk);
  std::vector<int16_t> block(160, 100);
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(render->Start({16000, 1}, 0));
    ASSERT_TRUE(render->Write(block.data(), 160));
    ASSERT_TRUE(render->Write(block.data(), 80));
    render->Stop();
  }
  // Each start begins the file anew, as it does the WAV.
  std::istringstream played(folder.ReadFile("spk.clock"));
  std::vector<std::string> words;
  std::vector<long long> numbers;
  for (std::string line; std::getline(played, line);) {
    std::istringstream fields(line);
    long long first = 0, second = 0;
    fields >> word >> first >> second;
    words.push_back(word);
    numbers.push_back(first);
  }
  EXPECT_EQ((std::vector<std::string>{"start", "play", "play"}), words);
  EXPECT_EQ((std::vector<long long>{16000, 0, 160}), numbers);
}

TEST(VirtualEndpointTest, UnusableConfigsAreRefusedWithAReason) {
  talk_base::TempFolder folder;
  ASSERT_TRUE(folder.WriteFile("bad.wav", "RIFF\x10\0\0\0WAVEfmt \xff\xff\xff\x7f"));
  ASSERT_TRUE(folder.WriteFile("text.wav", "not a wav at all"));
  struct Case {
    const char *name;
    EndpointKind kind;
    std::string id;
    std::vector<EndpointFormat> formats;
    std::string file;
  } cases[] = {
      {"no id", EndpointKind::kCapture, "", {}, ""},
      {"missing file", EndpointKind::kCapture, "a", {}, folder.path() + "none.wav"},
      {"chunk past the end", EndpointKind::kCapture, "b", {}, folder.path() + "bad.wav"},
      {"not a wav", EndpointKind::kCapture, "c", {}, folder.path() + "text.wav"},
      {"render without file", EndpointKind::kRender, "d", {}, ""},
      {"three channels", EndpointKind::kCapture, "e", {{48000, 3}}, ""},
  };
  for (const Case &c : cases) {
    EndpointConfig config;
    config.kind = c.kind;
    config.id = c.id;
    config.formats = c.formats;
    config.file = c.file;
    std::string error;
    std::unique_ptr<VirtualEndpoint> endpoint(VirtualEndpoint::Create(config, &error));
    EXPECT_FALSE(endpoint) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

} // namespace
} // namespace sound_endpoints
