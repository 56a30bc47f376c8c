// Our codecs against independent peers: ffmpeg run as a binary, spandsp linked in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "audio/codecs/decoder_functions.h"
#include "audio/codecs/g711.h"
#include "audio/codecs/g722.h"
#include "audio/codecs/g729.h"
#include "audio/codecs/opus_interface.h"
#include "audio/codecs/pcm16b.h"
#include "audio/codecs/peer_files.h"
#include "audio/codecs/speex_interface.h"
#include "testing/ffmpeg_tool.h"
#include "testing/temp_folder.h"

extern "C" {
#include <spandsp.h>
}

namespace webrtc {
namespace {

using peer_files::FromS16Le;
using peer_files::ToS16Le;

// Speech-like test signal: a few harmonics under a slow envelope, plus some noise.
std::vector<int16_t> TestSignal(int rate, int count, double level) {
  // The fixed seed repeats the same noise on each run with a given standard library, so the SNR
  // bounds measured on this signal keep their meaning.
  std::mt19937 random(11);
  std::normal_distribution<double> noise(0, 0.02);
  std::vector<int16_t> samples(count);
  for (int n = 0; n < count; ++n) {
    const double t = double(n) / rate;
    // Swings between 0 and 1 three times a second, so the codecs meet loud passages, near silence
    // and the slopes between them.
    const double envelope = 0.5 + 0.5 * std::sin(2 * M_PI * 3 * t);
    double value = 0;
    for (int harmonic = 1; harmonic <= 8; ++harmonic) {
      // Harmonics of 180 Hz up to 1440 Hz, well under half of 8000 Hz, the lowest rate used here.
      // Each is weaker by its number, and the added phase keeps them from all starting at zero
      // together.
      value += std::sin(2 * M_PI * 180 * harmonic * t + harmonic) / harmonic;
    }
    samples[n] =
        static_cast<int16_t>(std::lround(level * (envelope * value / 2.2 + noise(random))));
  }
  return samples;
}

// Fixture for comparisons that pass streams through files: a test writes its raw or Ogg stream
// into the fixture's folder, runs the outside tool on it and reads 16-bit samples or code bytes
// back. A fresh fixture object, and so a fresh folder_ member, is built for each test.
class CodecPeersTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A skip or a fatal failure in SetUp keeps googletest from running the test body, so the
    // bodies need not check for ffmpeg or the folder again.
    if (!testing_media::FfmpegAvailable()) {
      GTEST_SKIP() << "ffmpeg is not installed (package ffmpeg)";
    }
    ASSERT_FALSE(folder_.path().empty());
  }

  // No separator is added here, so folder_.path() has to end in one for the result to name the
  // file that Write made.
  std::string Path(const std::string &name) const { return folder_.path() + name; }
  bool Write(const std::string &name, const std::string &bytes) const {
    return folder_.WriteFile(name, bytes);
  }
  std::string Read(const std::string &name) const { return folder_.ReadFile(name); }

  // ffmpeg's decoding of a raw stream of the given format to 16-bit samples.
  std::vector<int16_t> FfmpegDecode(const std::string &format_arguments, const std::string &name) {
    // A raw stream has no header, so its format, rate and channel arguments must stand before -i,
    // where ffmpeg applies them to the input. EXPECT is used because googletest's ASSERT macros
    // return without a value and so cannot stand in a function that returns a vector.
    EXPECT_TRUE(testing_media::RunFfmpeg(format_arguments + " -i '" + Path(name) +
                                         "' -f s16le -c:a pcm_s16le '" + Path(name + ".s16") + "'"))
        << name;
    return FromS16Le(Read(name + ".s16"));
  }
  // ffmpeg's encoding of samples into a raw stream.
  std::string FfmpegEncode(const std::vector<int16_t> &samples, int rate,
                           const std::string &output_arguments, const std::string &name) {
    // The samples go to a side file ending in .in, which leaves the plain name for the encoded
    // stream; a test can then pass that same name to FfmpegDecode.
    EXPECT_TRUE(Write(name + ".in", ToS16Le(samples)));
    // Here the rate and channel count describe the input samples, while output_arguments follow
    // the input and so choose the codec and container written.
    EXPECT_TRUE(testing_media::RunFfmpeg("-f s16le -ar " + std::to_string(rate) + " -ac 1 -i '" +
                                         Path(name + ".in") + "' " + output_arguments + " '" +
                                         Path(name) + "'"))
        << name;
    return Read(name);
  }

  talk_base::TempFolder folder_;
};

std::string AsString(const std::vector<uint8_t> &bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Each char is converted to uint8_t modulo 256, so bytes from 0x80 up keep their value even where
// char is signed.
std::vector<uint8_t> AsBytes(const std::string &text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Checks the decoders against each other on two streams per law, one from each encoder. The code
// bytes of the two encoders are not compared; a difference there would show up only through the
// stream length.
TEST_F(CodecPeersTest, G711StreamsDecodeAlikeBothWays) {
  struct Law {
    const char *format;
    int16_t (*encode)(const int16_t *, int16_t, uint8_t *);
    int16_t (*decode)(void *, const uint8_t *, int16_t, int16_t *, int16_t *);
  };
  const Law laws[] = {{"mulaw", G711_EncodeU, G711_DecodeU}, {"alaw", G711_EncodeA, G711_DecodeA}};
  const std::vector<int16_t> input = TestSignal(8000, 8000, 20000);
  for (const Law &law : laws) {
    const std::string format = law.format;
    // Ours, decoded by ffmpeg: every one of the 256 codes, then the signal.
    std::vector<uint8_t> ours(256 + input.size());
    // The signal need not reach each code, so all of them are placed in front of it; the encoder
    // then writes from offset 256. The stream is 8256 bytes long, which fits the int16_t length of
    // the decode entry.
    for (int code = 0; code < 256; ++code) {
      ours[code] = static_cast<uint8_t>(code);
    }
    law.encode(input.data(), static_cast<int16_t>(input.size()), ours.data() + 256);
    ASSERT_TRUE(Write("ours." + format, AsString(ours)));
    std::vector<int16_t> decoded(ours.size());
    int16_t speech_type;
    law.decode(nullptr, ours.data(), static_cast<int16_t>(ours.size()), decoded.data(),
               &speech_type);
    EXPECT_EQ(decoded, FfmpegDecode("-f " + format + " -ar 8000 -ac 1", "ours." + format))
        << format;

    // ffmpeg's encoding, decoded by us and by ffmpeg.
    const std::vector<uint8_t> theirs =
        AsBytes(FfmpegEncode(input, 8000, "-f " + format, "theirs." + format));
    ASSERT_EQ(input.size(), theirs.size()) << format;
    std::vector<int16_t> ours_of_theirs(theirs.size());
    law.decode(nullptr, theirs.data(), static_cast<int16_t>(theirs.size()), ours_of_theirs.data(),
               &speech_type);
    EXPECT_EQ(FfmpegDecode("-f " + format + " -ar 8000 -ac 1", "theirs." + format), ours_of_theirs)
        << format;
  }
}

TEST_F(CodecPeersTest, L16BytesAreBigEndianSamplesForFfmpeg) {
  // Linear samples lose nothing in coding, so unlike the G.711 test this one can compare both
  // directions with the input itself.
  std::vector<int16_t> input = TestSignal(16000, 3200, 30000);
  // The extremes test the sign handling, and 0x1234 shows the byte order: swapped, it would read
  // as 0x3412. Values such as 0 and -1 look the same in either order and could not reveal that.
  input.insert(input.end(), {INT16_MIN, -1, 0, 1, INT16_MAX, 0x1234});
  std::vector<uint8_t> payload(2 * input.size());
  ASSERT_EQ(static_cast<int>(payload.size()),
            Pcm16b_Encode(input.data(), static_cast<int16_t>(input.size()), payload.data()));
  ASSERT_TRUE(Write("ours.l16", AsString(payload)));
  EXPECT_EQ(input, FfmpegDecode("-f s16be -ar 16000 -ac 1", "ours.l16"));

  const std::vector<uint8_t> theirs = AsBytes(FfmpegEncode(input, 16000, "-f s16be", "theirs.l16"));
  std::vector<int16_t> decoded(theirs.size() / 2);
  int16_t speech_type;
  ASSERT_EQ(static_cast<int>(decoded.size()),
            Pcm16b_Decode(nullptr, theirs.data(), static_cast<int16_t>(theirs.size()),
                          decoded.data(), &speech_type));
  EXPECT_EQ(input, decoded);
}

// Lets the unique_ptr release the state through the codec's own free function whenever a helper
// below returns.
struct G722Deleter {
  void operator()(G722State *state) const { G722_Free(state); }
};
using G722 = std::unique_ptr<G722State, G722Deleter>;

// Create must come before Init, which works on the state Create stored. G.722 adapts from sample
// to sample, so each stream gets a new state; one left over from an earlier stream would give
// other codes than a peer starting afresh.
G722 FreshG722() {
  G722State *state = nullptr;
  EXPECT_EQ(0, G722_Create(&state));
  EXPECT_EQ(0, G722_Init(state));
  return G722(state);
}

std::vector<uint8_t> OursEncode(const std::vector<int16_t> &samples) {
  G722 encoder = FreshG722();
  // One code byte stands for two samples, so 16000 samples give 8000 bytes. The input length must
  // be even and, because of the int16_t count, at most 32767; the longest input here has 16000
  // samples.
  std::vector<uint8_t> codes(samples.size() / 2);
  G722_Encode(encoder.get(), samples.data(), static_cast<int16_t>(samples.size()), codes.data());
  return codes;
}

std::vector<int16_t> OursDecode(const std::vector<uint8_t> &codes) {
  G722 decoder = FreshG722();
  // The reverse of the ratio in OursEncode: each code byte yields two samples.
  std::vector<int16_t> samples(2 * codes.size());
  int16_t speech_type;
  G722_Decode(decoder.get(), codes.data(), static_cast<int16_t>(codes.size()), samples.data(),
              &speech_type);
  return samples;
}

// The inputs of the G.722 comparisons: speech-like audio at two levels, a full-scale chirp and
// white noise, so every quantiser interval and both saturation limits are exercised.
std::vector<std::pair<std::string, std::vector<int16_t>>> G722Inputs() {
  std::vector<int16_t> chirp(16000);
  for (size_t n = 0; n < chirp.size(); ++n) {
    const double t = double(n) / 16000;
    // The frequency is the derivative of the phase, 50 + 7800 * t, not the bracketed term itself.
    // It climbs from 50 Hz to nearly 7850 Hz over the one second, just below the 8000 Hz limit of
    // this rate, and so crosses both G.722 sub-bands.
    chirp[n] = static_cast<int16_t>(32767 * std::sin(2 * M_PI * (50 + 3900 * t) * t));
  }
  std::mt19937 random(7);
  std::vector<int16_t> noise(8000);
  for (auto &sample : noise) {
    // Keeps the low 16 bits of each random word, which spreads the samples evenly over the whole
    // int16_t range.
    sample = static_cast<int16_t>(random());
  }
  return {{"speech", TestSignal(16000, 16000, 12000)},
          {"quiet", TestSignal(16000, 8000, 300)},
          {"chirp", chirp},
          {"noise", noise}};
}

// Both decoders are tried on both streams before the streams are compared, so the failing line
// tells whether a decoder or an encoder differs. The comparisons are exact, as G.722 is specified
// bit for bit.
TEST_F(CodecPeersTest, G722StreamsDecodeAlikeWithFfmpeg) {
  for (const auto &[name, input] : G722Inputs()) {
    // ffmpeg's stream, decoded by both.
    const std::vector<uint8_t> theirs =
        AsBytes(FfmpegEncode(input, 16000, "-c:a g722 -f g722", name + ".theirs.g722"));
    ASSERT_EQ(input.size() / 2, theirs.size()) << name;
    EXPECT_EQ(FfmpegDecode("-f g722", name + ".theirs.g722"), OursDecode(theirs)) << name;

    // Our stream, decoded by both.
    const std::vector<uint8_t> ours = OursEncode(input);
    ASSERT_TRUE(Write(name + ".ours.g722", AsString(ours)));
    EXPECT_EQ(FfmpegDecode("-f g722", name + ".ours.g722"), OursDecode(ours)) << name;

    // Both encoders quantise the same way.
    EXPECT_EQ(theirs, ours) << name;
  }
}

// SNR in dB of `b` against `a` over their common length, after `skip` samples.
double Snr(const std::vector<int16_t> &a, const std::vector<int16_t> &b, size_t skip) {
  // The first argument is the reference, and the difference from it counts as noise. With 1000
  // against 900 throughout, the energy ratio is 1000000 / 10000 = 100, or 20 dB. Gain and delay
  // are not corrected, so an output shifted by a single sample scores badly too.
  double signal = 0, noise = 0;
  // When skip reaches the common length nothing is summed, and the result is minus infinity, which
  // fails a lower bound.
  for (size_t n = skip; n < std::min(a.size(), b.size()); ++n) {
    signal += double(a[n]) * a[n];
    noise += (double(a[n]) - b[n]) * (double(a[n]) - b[n]);
  }
  // The floor of 1.0 avoids a division by zero for identical signals, which then get a large
  // finite value.
  return 10 * std::log10(signal / std::max(noise, 1.0));
}

// ffmpeg's own G.729 decoder plays our stream: its audio follows ours closely (the two
// decoders' post-filters may round differently; the bound is set from a first measurement).
TEST_F(CodecPeersTest, G729StreamDecodesWithFfmpeg) {
  const std::vector<int16_t> input = TestSignal(8000, 16000, 12000);
  std::unique_ptr<G729EncInst, void (*)(G729EncInst *)> encoder(G729_CreateEnc(), G729_FreeEnc);
  std::unique_ptr<G729DecInst, void (*)(G729DecInst *)> decoder(G729_CreateDec(), G729_FreeDec);
  // G.729 turns 80 samples into 10 bytes, hence one byte for 8 samples: 16000 samples make 2000
  // bytes, or 200 frames.
  std::vector<uint8_t> stream(input.size() / 8);
  ASSERT_EQ(
      static_cast<int>(stream.size()),
      G729_Encode(encoder.get(), input.data(), static_cast<int16_t>(input.size()), stream.data()));
  std::vector<int16_t> ours(input.size());
  // Frames go through one decoder in stream order, since each is decoded with the state left by
  // the one before.
  for (size_t f = 0; f < stream.size() / kG729FrameBytes; ++f) {
    int16_t speech_type;
    ASSERT_EQ(kG729FrameSamples,
              G729_Decode(decoder.get(), stream.data() + f * kG729FrameBytes, kG729FrameBytes,
                          ours.data() + f * kG729FrameSamples, &speech_type));
  }
  ASSERT_TRUE(Write("ours.g729", AsString(stream)));
  const std::vector<int16_t> theirs = FfmpegDecode("-f g729", "ours.g729");
  ASSERT_EQ(ours.size(), theirs.size());
  // Leaves out the first 100 ms, ten frames, from the measurement.
  const double snr = Snr(ours, theirs, 800);
  // Puts the measured value into the test report, where a drift shows before the bound is crossed.
  RecordProperty("snr_db", std::to_string(snr));
  EXPECT_GT(snr, 20); // 26.7 dB measured
}

// ffmpeg's native Opus decoder (not libopus) plays our packets from an Ogg Opus file; the two
// decoders are not bit-exact by design, so the bound is set from a first measurement.
TEST_F(CodecPeersTest, OpusPacketsInOggDecodeWithFfmpegsNativeDecoder) {
  struct Case {
    int rate;
    double min_snr_db;
  };
  const Case cases[] = {{48000, 20}, {32000, 20}, {16000, 20}};
  for (const Case &c : cases) {
    OpusInst *encoder = nullptr;
    OpusInst *decoder = nullptr;
    ASSERT_EQ(0, Opus_EncoderCreate(&encoder, c.rate, 1, kOpusSpeech));
    // The decoder runs at 48000 Hz whatever rate the encoder takes, to match the rate at which
    // ffmpeg decodes Opus; otherwise the two outputs could not be compared sample by sample.
    ASSERT_EQ(0, Opus_DecoderCreate(&decoder, 48000, 1));
    // 20 ms of input: 960, 640 or 320 samples for the three rates.
    const int frame = c.rate / 50;
    const std::vector<int16_t> input = TestSignal(c.rate, c.rate * 2, 12000);
    std::vector<peer_files::OggPacket> packets;
    std::vector<int16_t> ours;
    int64_t granule = 0;
    for (size_t start = 0; start + frame <= input.size(); start += frame) {
      std::vector<uint8_t> packet(1500);
      const int16_t bytes = Opus_Encode(encoder, input.data() + start, static_cast<int16_t>(frame),
                                        1500, packet.data());
      ASSERT_GT(bytes, 0);
      std::vector<int16_t> decoded(kMaxDecodedSamples);
      int16_t speech_type;
      const int16_t count =
          Opus_Decode(decoder, packet.data(), bytes, decoded.data(), &speech_type);
      // 20 ms at the decoder's 48000 Hz, also for packets encoded from 16000 or 32000 Hz input.
      ASSERT_EQ(960, count);
      ours.insert(ours.end(), decoded.begin(), decoded.begin() + count);
      // Ogg Opus counts its granule position in 48000 Hz samples up to the end of a packet, so it
      // is advanced before the packet is stored: 960 for the first, 96000 for the hundredth and
      // last.
      granule += count;
      packets.push_back({std::string(packet.begin(), packet.begin() + bytes), granule});
    }
    Opus_Free(encoder);
    Opus_Free(decoder);
    const std::string name = "ours" + std::to_string(c.rate) + ".opus";
    ASSERT_TRUE(Write(name, peer_files::OggOpusFile(1, c.rate, packets)));
    // Given before -i, the option names the decoder: opus is ffmpeg's native one, while libopus
    // would be the wrapper around the library.
    const std::vector<int16_t> theirs = FfmpegDecode("-c:a opus", name);
    ASSERT_EQ(ours.size(), theirs.size()) << c.rate;
    const double snr = Snr(ours, theirs, 960);
    RecordProperty("snr_db_" + std::to_string(c.rate), std::to_string(snr));
    EXPECT_GT(snr, c.min_snr_db) << c.rate;
  }
}

// speexdec (libspeex's own tool) plays our packets of one, two and three frames from an Ogg
// Speex file exactly as our decoder does.
TEST_F(CodecPeersTest, SpeexPacketsInOggDecodeWithSpeexdec) {
  // The shell returns a nonzero status when it cannot find the tool. The fixture's SetUp has
  // already skipped this test if ffmpeg is absent, although the body does not run it.
  if (std::system("speexdec --version >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "speexdec is not installed (package speex)";
  }
  struct Case {
    int rate;
    int frames;
    int bit_rate;
  };
  // Narrowband, wideband and ultra-wideband Speex, with different numbers of frames sharing a
  // packet.
  const Case cases[] = {{8000, 1, 11000},  {8000, 2, 11000},  {8000, 3, 11000},
                        {16000, 1, 22000}, {16000, 3, 22000}, {32000, 2, 28000}};
  for (const Case &c : cases) {
    SpeexInst *encoder = nullptr;
    SpeexInst *decoder = nullptr;
    ASSERT_EQ(0, Speex_CreateEnc(&encoder, c.rate));
    ASSERT_EQ(0, Speex_EncoderInit(encoder, 0, 3, 0));
    ASSERT_EQ(0, Speex_CreateDec(&decoder, c.rate, 1));
    ASSERT_EQ(0, Speex_DecoderInit(decoder));
    const int frame = c.rate / 50;
    const std::vector<int16_t> input = TestSignal(c.rate, c.rate, 12000);
    std::vector<peer_files::OggPacket> packets;
    std::vector<int16_t> ours;
    const int packet_samples = frame * c.frames;
    // Input that does not fill a packet is left out. With three frames at 8000 Hz a packet takes
    // 480 samples, so 16 packets use 7680 of the 8000 samples.
    for (size_t start = 0; start + packet_samples <= input.size(); start += packet_samples) {
      // Each call adds one frame to the encoder's pending bits; Speex_GetBitstream then collects
      // them all as one packet, so it must come after this loop.
      for (int f = 0; f < c.frames; ++f) {
        ASSERT_GE(Speex_Encode(encoder, input.data() + start + f * frame, c.bit_rate), 0);
      }
      std::vector<uint8_t> packet(kSpeexMaxPacketBytes);
      const int16_t bytes = Speex_GetBitstream(encoder, packet.data());
      ASSERT_GT(bytes, 0);
      std::vector<int16_t> decoded(kMaxDecodedSamples);
      int16_t speech_type;
      ASSERT_EQ(packet_samples,
                Speex_Decode(decoder, packet.data(), bytes, decoded.data(), &speech_type));
      ours.insert(ours.end(), decoded.begin(), decoded.begin() + packet_samples);
      // Relies on the insert above: the size of ours is by now the sample count at the end of this
      // packet, which serves as its granule position, 480 and then 960 for three narrowband
      // frames.
      packets.push_back(
          {std::string(packet.begin(), packet.begin() + bytes), static_cast<int64_t>(ours.size())});
    }
    Speex_FreeEnc(encoder);
    Speex_FreeDec(decoder);
    const std::string name = "ours" + std::to_string(c.rate) + "x" + std::to_string(c.frames);
    ASSERT_TRUE(Write(name + ".spx", peer_files::OggSpeexFile(c.rate, c.frames, packets)));
    // --enh turns on speexdec's perceptual enhancement. It changes the decoded samples, so an
    // exact comparison needs the same setting on both sides.
    ASSERT_EQ(0, std::system(("speexdec --enh '" + Path(name + ".spx") + "' '" +
                              Path(name + ".raw") + "' >/dev/null 2>&1")
                                 .c_str()))
        << name;
    const std::vector<int16_t> theirs = FromS16Le(Read(name + ".raw"));
    // Vector equality covers the length as well, so speexdec may neither trim nor pad the audio.
    EXPECT_EQ(ours, theirs) << name;
  }
}

// Stands outside the fixture, so it also runs on machines without ffmpeg.
TEST(G722SpandspTest, SameBytesAndSamplesAsSpandsp) {
  for (const auto &[name, input] : G722Inputs()) {
    // A null state makes spandsp allocate one, which has to be released below. At 64000 bit/s all
    // eight bits of a code carry audio.
    g722_encode_state_t *encoder = g722_encode_init(nullptr, 64000, 0);
    g722_decode_state_t *decoder = g722_decode_init(nullptr, 64000, 0);
    ASSERT_NE(nullptr, encoder);
    ASSERT_NE(nullptr, decoder);
    std::vector<uint8_t> theirs(input.size() / 2);
    ASSERT_EQ(static_cast<int>(theirs.size()),
              g722_encode(encoder, theirs.data(), input.data(), static_cast<int>(input.size())));
    std::vector<int16_t> decoded(input.size());
    ASSERT_EQ(static_cast<int>(decoded.size()),
              g722_decode(decoder, decoded.data(), theirs.data(), static_cast<int>(theirs.size())));
    g722_encode_free(encoder);
    g722_decode_free(decoder);

    const std::vector<uint8_t> ours = OursEncode(input);
    EXPECT_EQ(theirs, ours) << name;
    // spandsp wraps a receive-filter output beyond 16 bits around where the Recommendation
    // limits it (as ffmpeg does and we do); every other sample is the same.
    const std::vector<int16_t> ours_decoded = OursDecode(theirs);
    for (size_t n = 0; n < decoded.size(); ++n) {
      if (decoded[n] == ours_decoded[n]) {
        continue;
      }
      // A difference is accepted only where our sample sits at a limit and the peer's has the
      // opposite sign, the mark of a wrap: 32770 is limited to 32767 here but wraps to -32766
      // there.
      EXPECT_TRUE(ours_decoded[n] == INT16_MAX || ours_decoded[n] == INT16_MIN)
          << name << " sample " << n;
      EXPECT_NE(decoded[n] < 0, ours_decoded[n] < 0) << name << " sample " << n;
    }
  }
}

} // namespace
} // namespace webrtc
