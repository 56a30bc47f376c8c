// What the coding module sends, decoded by ffmpeg (run as a binary): every send row, fed two
// tones through EncodeAudioBlock from every input format, keeps the tones' frequencies and
// levels, and its packets have the row's size and RTP timestamp step.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "audio/codecs/peer_files.h"
#include "audio/coding/audio_codec_table.h"
#include "audio/coding/audio_coding_module.h"
#include "media/audio_frame.h"
#include "testing/ffmpeg_tool.h"
#include "testing/temp_folder.h"

namespace webrtc {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Both tones lie well below 4000 Hz, so even the 8 kHz rows can carry them.
constexpr double kLowTone = 400;
constexpr double kHighTone = 1000;
// Two sines of this size sum to at most 12000, which leaves room below the 16 bit limit of 32767.
constexpr double kToneAmplitude = 6000;
constexpr int kBlocks = 100;

// The bytes are copied out because Send reuses one encoded frame for all its blocks.
struct SentPacket {
  std::vector<uint8_t> bytes;
  uint32_t timestamp;
};

// `n` counts from the start of the stream, not of a block, so the phase runs on without a jump
// between blocks.
double TwoTones(int n, int rate) {
  return kToneAmplitude *
         (std::sin(2 * kPi * kLowTone * n / rate) + std::sin(2 * kPi * kHighTone * n / rate));
}

// The amplitude of the sine at `frequency` in one channel of interleaved samples, over the
// middle half.
double ToneAmplitude(const std::vector<int16_t> &samples, int channels, int channel, int rate,
                     double frequency) {
  const size_t frames = samples.size() / channels;
  // Dropping a quarter at each end keeps a codec's start and tail out of the measurement.
  const size_t begin = frames / 4, end = 3 * frames / 4;
  double s = 0, c = 0;
  for (size_t n = begin; n < end; ++n) {
    const double x = samples[n * channels + channel];
    // Sums against both sine and cosine make the result independent of phase, so a codec's delay
    // does not change it.
    s += x * std::sin(2 * kPi * frequency * n / rate);
    c += x * std::cos(2 * kPi * frequency * n / rate);
  }
  // A sine of amplitude A over N samples gives a length of about A * N / 2. For 6000 over 4000
  // samples that is 12000000, and twice that over 4000 is 6000 again.
  return 2 * std::hypot(s, c) / static_cast<double>(end - begin);
}

// Send produces packets from the module, and Decode turns a stream of them back into samples
// through files in the fixture's folder. Without ffmpeg the tests are skipped, not failed.
class AudioCodingFfmpegTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!testing_media::FfmpegAvailable())
      GTEST_SKIP() << "ffmpeg is not installed (package ffmpeg)";
  }

  // One second of the two tones at `rate` with `channels`, through a module sending `row`.
  std::vector<SentPacket> Send(int row, int rate, int channels) {
    std::unique_ptr<AudioCodingModule> module(AudioCodingModule::Create());
    EXPECT_EQ(0, module->SetSendCodec(CodecRow(row)->codec));
    std::vector<SentPacket> sent;
    EncodedAudioFrame encoded;
    for (int block = 0; block < kBlocks; ++block) {
      AudioFrame frame;
      frame.sample_rate_hz_ = rate;
      frame.num_channels_ = channels;
      frame.samples_per_channel_ = rate / 100;
      for (int i = 0; i < rate / 100; ++i) {
        const auto v = static_cast<int16_t>(std::lround(TwoTones(block * rate / 100 + i, rate)));
        for (int ch = 0; ch < channels; ++ch)
          frame.data_[i * channels + ch] = v;
      }
      // The timestamp counts samples at the input rate, 480 a block at 48 kHz; the module converts
      // it to the codec's rate.
      const int32_t result =
          module->EncodeAudioBlock(frame, static_cast<uint32_t>(block * rate / 100), encoded);
      EXPECT_GE(result, 0) << "block " << block;
      // A result of 0 means that the codec is still collecting audio, which is normal for packets
      // longer than one block.
      if (result > 0 && encoded.payload_length > 0) {
        EXPECT_EQ(CodecRow(row)->codec.pltype, encoded.payload_type);
        sent.push_back({std::vector<uint8_t>(encoded.payload.begin(),
                                             encoded.payload.begin() + encoded.payload_length),
                        encoded.timestamp});
      }
    }
    return sent;
  }

  std::vector<int16_t> Decode(const std::string &input_arguments, const std::string &name,
                              const std::string &bytes) {
    EXPECT_TRUE(folder_.WriteFile(name, bytes));
    const std::string out = folder_.path() + name + ".s16";
    // The input arguments come before -i, so they describe the input file. No output rate or
    // channel count is given, so the samples come back in the format ffmpeg decodes to.
    EXPECT_TRUE(testing_media::RunFfmpeg(input_arguments + " -i '" + folder_.path() + name +
                                         "' -f s16le -c:a pcm_s16le '" + out + "'"))
        << name;
    return peer_files::FromS16Le(folder_.ReadFile(name + ".s16"));
  }

  talk_base::TempFolder folder_;
};

// Raw streams are the packets joined end to end; Opus and Speex packets vary in size, so they need
// a container that keeps their borders.
enum class Container { kRaw, kOggOpus, kOggSpeex };

TEST_F(AudioCodingFfmpegTest, EverySendRowDecodesInFfmpeg) {
  struct Case {
    int row;
    // The format of the captured frames, which often differs from the row's own so that mixing and
    // resampling are tested too.
    int input_rate;
    int input_channels;
    Container container;
    // ffmpeg's input format for a raw stream.
    const char *format;
    // Bytes of every packet, or 0 where the codec varies them.
    int packet_bytes;
    // Accepted level error of each tone.
    double level_tolerance;
  };
  // Row 7 from 48 kHz stereo is mixed to mono and resampled to 8 kHz, while row 10 from mono
  // repeats the sample in both channels. L16 is read as big-endian, the byte order of its RTP
  // payload. Speech codecs that do not keep the waveform closely get a wider level tolerance.
  const Case cases[] = {
      {7, 8000, 1, Container::kRaw, "-f mulaw -ar 8000 -ac 1", 160, 0.1},
      {7, 48000, 2, Container::kRaw, "-f mulaw -ar 8000 -ac 1", 160, 0.1},
      {8, 16000, 1, Container::kRaw, "-f alaw -ar 8000 -ac 1", 160, 0.1},
      {9, 8000, 2, Container::kRaw, "-f mulaw -ar 8000 -ac 2", 320, 0.1},
      {10, 32000, 1, Container::kRaw, "-f alaw -ar 8000 -ac 2", 320, 0.1},
      {1, 8000, 2, Container::kRaw, "-f s16be -ar 8000 -ac 1", 160, 0.05},
      {2, 16000, 1, Container::kRaw, "-f s16be -ar 16000 -ac 1", 320, 0.05},
      {2, 48000, 1, Container::kRaw, "-f s16be -ar 16000 -ac 1", 320, 0.05},
      {3, 32000, 2, Container::kRaw, "-f s16be -ar 32000 -ac 1", 640, 0.05},
      {3, 48000, 2, Container::kRaw, "-f s16be -ar 32000 -ac 1", 640, 0.05},
      {5, 16000, 2, Container::kRaw, "-f s16be -ar 16000 -ac 2", 640, 0.05},
      {12, 16000, 1, Container::kRaw, "-f g722", 160, 0.15},
      {12, 8000, 2, Container::kRaw, "-f g722", 160, 0.15},
      {14, 8000, 1, Container::kRaw, "-f g729", 30, 0.35},
      {14, 48000, 1, Container::kRaw, "-f g729", 30, 0.35},
      {15, 16000, 1, Container::kOggOpus, "", 0, 0.25},
      {15, 48000, 2, Container::kOggOpus, "", 0, 0.25},
      {16, 32000, 1, Container::kOggOpus, "", 0, 0.25},
      {16, 16000, 2, Container::kOggOpus, "", 0, 0.25},
      {17, 8000, 1, Container::kOggSpeex, "", 0, 0.35},
      {18, 16000, 1, Container::kOggSpeex, "", 0, 0.35},
      {18, 32000, 2, Container::kOggSpeex, "", 0, 0.35},
  };
  for (const Case &c : cases) {
    const CodecDescription &codec = CodecRow(c.row)->codec;
    const std::string name = std::string(codec.plname) + "_row" + std::to_string(c.row) + "_" +
                             std::to_string(c.input_rate) + "x" + std::to_string(c.input_channels);
    SCOPED_TRACE(name);
    const std::vector<SentPacket> sent = Send(c.row, c.input_rate, c.input_channels);
    const int packet_samples = codec.pacsize;
    // With 160 samples a packet at 8 kHz, one second gives 50 packets. One packet of slack covers
    // audio left in an unfinished packet at the end.
    ASSERT_NEAR(static_cast<double>(sent.size()), kBlocks * codec.plfreq / 100.0 / packet_samples,
                1.0);
    // One packet of the row's RTP clock apart: halved for G.722, 48 kHz for opus-uwb.
    const uint32_t step = c.row == 12   ? packet_samples / 2
                          : c.row == 16 ? packet_samples * 3 / 2
                                        : packet_samples;
    // Only differences are compared, so the first timestamp may have any value. A 20 ms G.722
    // packet holds 320 samples but moves the clock by 160.
    for (size_t i = 1; i < sent.size(); ++i)
      ASSERT_EQ(step, sent[i].timestamp - sent[i - 1].timestamp) << "packet " << i;
    std::string stream;
    std::vector<peer_files::OggPacket> ogg;
    int64_t granule = 0;
    for (const SentPacket &packet : sent) {
      if (c.packet_bytes > 0) {
        ASSERT_EQ(static_cast<size_t>(c.packet_bytes), packet.bytes.size());
      }
      ASSERT_FALSE(packet.bytes.empty());
      stream.append(packet.bytes.begin(), packet.bytes.end());
      // A granule is the stream position at the end of its packet. Ogg Opus counts it at 48 kHz
      // for every input rate, so 320 samples at 16 kHz add 960; Speex counts at its own rate.
      granule += c.container == Container::kOggOpus ? packet_samples * 48000 / codec.plfreq
                                                    : packet_samples;
      ogg.push_back({std::string(packet.bytes.begin(), packet.bytes.end()), granule});
    }
    std::vector<int16_t> decoded;
    int decoded_rate = codec.plfreq;
    switch (c.container) {
    case Container::kRaw:
      decoded = Decode(c.format, name + ".raw", stream);
      break;
    case Container::kOggOpus:
      // The two Ogg writers take the rate and the 1 in opposite orders, here the rate second and
      // for Speex first.
      decoded = Decode("", name + ".opus", peer_files::OggOpusFile(1, codec.plfreq, ogg));
      // ffmpeg gives Opus out at 48 kHz whatever rate was encoded, so the tones must be measured
      // at that rate.
      decoded_rate = 48000;
      break;
    case Container::kOggSpeex:
      decoded = Decode("", name + ".spx", peer_files::OggSpeexFile(codec.plfreq, 1, ogg));
      break;
    }
    // The channel count is read from the format text, so a stereo case has to say "-ac 2"; the Ogg
    // cases have an empty text and count as mono.
    const int channels = std::string(c.format).find("-ac 2") != std::string::npos ? 2 : 1;
    ASSERT_NEAR(static_cast<double>(decoded.size()) / channels, decoded_rate * 1.0,
                decoded_rate * 0.1);
    for (int ch = 0; ch < channels; ++ch) {
      for (double tone : {kLowTone, kHighTone}) {
        // The full level is expected after any mixing too: both input channels are equal, and
        // their mean is the same sample.
        EXPECT_NEAR(kToneAmplitude, ToneAmplitude(decoded, channels, ch, decoded_rate, tone),
                    kToneAmplitude * c.level_tolerance)
            << tone << " Hz, channel " << ch;
      }
      // Nothing else: a tone between them stays far below.
      EXPECT_LT(ToneAmplitude(decoded, channels, ch, decoded_rate, 700), kToneAmplitude * 0.1)
          << "channel " << ch;
    }
  }
}

// Stereo G.722 interleaves the channels' codes by nibbles, which no peer reads: split back, each
// channel decodes in ffmpeg's g722 with both tones at their level.
TEST_F(AudioCodingFfmpegTest, StereoG722ChannelsDecodeOneByOne) {
  const std::vector<SentPacket> sent = Send(13, 16000, 2);
  ASSERT_EQ(50u, sent.size());
  std::string left, right;
  for (const SentPacket &packet : sent) {
    // A packet is 20 ms, 320 samples a channel; at four bits each, two channels fill 320 bytes.
    ASSERT_EQ(320u, packet.bytes.size());
    for (size_t k = 0; k + 1 < packet.bytes.size(); k += 2) {
      const uint8_t high = packet.bytes[k], low = packet.bytes[k + 1];
      // Each pair of bytes holds two codes of each channel, the left in the high nibbles. Bytes
      // 0xAB and 0xCD give 0xAC for the left and 0xBD for the right.
      left.push_back(static_cast<char>((high & 0xF0) | (low >> 4)));
      right.push_back(static_cast<char>(((high & 0x0F) << 4) | (low & 0x0F)));
    }
  }
  for (const auto &[name, stream] :
       {std::make_pair("left", left), std::make_pair("right", right)}) {
    const std::vector<int16_t> decoded = Decode("-f g722", std::string(name) + ".g722", stream);
    ASSERT_NEAR(16000.0, static_cast<double>(decoded.size()), 1600) << name;
    for (double tone : {kLowTone, kHighTone})
      EXPECT_NEAR(kToneAmplitude, ToneAmplitude(decoded, 1, 0, 16000, tone), kToneAmplitude * 0.15)
          << name << " " << tone << " Hz";
  }
}

} // namespace
} // namespace webrtc
