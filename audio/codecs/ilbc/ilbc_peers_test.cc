// Our iLBC streams played by an independent decoder: ffmpeg's own fixed-point "ilbc" decoder,
// run as a binary, reading the storage format and RTP packets described by an SDP.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "audio/codecs/ilbc/ilbc_decoder.h"
#include "audio/codecs/ilbc/ilbc_interface.h"
#include "audio/codecs/ilbc/ilbc_test_support.h"
#include "audio/codecs/peer_files.h"
#include "testing/ffmpeg_tool.h"
#include "testing/gstreamer_pipeline.h"
#include "testing/temp_folder.h"
#include "testing/test_signals.h"
#include "testing/udp_loopback_socket.h"

namespace webrtc {
namespace {

struct Mode {
  int frame_ms;
  int samples;
  int bytes;
  const ilbc::FrameShape &shape;
  // Samples our enhancer delays the output by; ffmpeg's decoder has no enhancer.
  int enhancer_delay;
};
const Mode k20Ms = {20, kIlbc20MsFrameSamples, kIlbc20MsFrameBytes, ilbc::k20MsShape, 40};
const Mode k30Ms = {30, kIlbc30MsFrameSamples, kIlbc30MsFrameBytes, ilbc::k30MsShape, 80};

std::vector<uint8_t> Encode(const Mode &mode, const std::vector<int16_t> &input) {
  return test::EncodeIlbcStream(mode.frame_ms, mode.samples, mode.bytes, input);
}

// Our decoder as the wrappers run it, enhancer on.
std::vector<int16_t> Decode(const Mode &mode, const std::vector<uint8_t> &stream) {
  std::unique_ptr<IlbcDecInst, void (*)(IlbcDecInst *)> decoder(Ilbc_CreateDec(), Ilbc_FreeDec);
  EXPECT_EQ(0, Ilbc_DecoderInit(decoder.get(), static_cast<int16_t>(mode.frame_ms)));
  std::vector<int16_t> out(stream.size() / mode.bytes * mode.samples);
  for (size_t f = 0; f < stream.size() / mode.bytes; ++f) {
    int16_t speech_type;
    EXPECT_EQ(mode.samples, Ilbc_Decode(decoder.get(), stream.data() + f * mode.bytes,
                                        static_cast<int16_t>(mode.bytes),
                                        out.data() + f * mode.samples, &speech_type));
  }
  return out;
}

// Our decoder without its enhancer, the form ffmpeg's decoder follows.
std::vector<int16_t> DecodeUnenhanced(const Mode &mode, const std::vector<uint8_t> &stream) {
  ilbc::IlbcDecoder decoder;
  decoder.Init(mode.shape, false);
  std::vector<int16_t> out(stream.size() / mode.bytes * mode.samples);
  for (size_t f = 0; f < stream.size() / mode.bytes; ++f)
    decoder.Decode(stream.data() + f * mode.bytes, out.data() + f * mode.samples);
  return out;
}

// SNR (dB) of `theirs` against `ours`, which lags it by `delay` samples, after the first 100 ms.
double Snr(const std::vector<int16_t> &ours, const std::vector<int16_t> &theirs, int delay) {
  double signal = 0, noise = 0;
  for (size_t n = 800; n + delay < ours.size() && n < theirs.size(); ++n) {
    const double error = double(ours[n + delay]) - theirs[n];
    signal += double(ours[n + delay]) * ours[n + delay];
    noise += error * error;
  }
  return 10 * std::log10(signal / std::max(noise, 1.0));
}

std::vector<int16_t> Tone(double hz, double amplitude) {
  test::SignalMix mix;
  mix.tone_hz = hz;
  mix.tone_amplitude = amplitude;
  return test::MakeSignal(mix, 8000, 2);
}

// A signal after 60 ms of silence: from a fresh state ffmpeg's decoder overflows on a loud
// first frame and takes some frames to recover.
std::vector<int16_t> AfterSilence(const std::vector<int16_t> &samples) {
  std::vector<int16_t> out(480, 0);
  out.insert(out.end(), samples.begin(), samples.end());
  return out;
}

struct Signal {
  const char *name;
  std::vector<int16_t> samples;
  // Bounds set from a first measurement of both modes: against our decoder without and with
  // its enhancer (which may change each 80-sample block by up to 5% of its energy).
  double min_unenhanced_snr_db;
  double min_enhanced_snr_db;
};

// Speech-like signals at conversational level: below it ffmpeg's fixed-point decoder drifts from
// both ours and the input (its start states come out louder), by about 6 dB per halved level.
std::vector<Signal> Signals() {
  return {
      // Measured 28.1 / 26.1 dB unenhanced, 22.6 / 20.1 dB enhanced (20 / 30 ms).
      {"talker", AfterSilence(test::MakeSignal(test::Talker(9000), 8000, 2)), 23, 17},
      // 46.1 / 43.8 and 24.5 / 29.3 dB.
      {"1 kHz tone", AfterSilence(Tone(1000, 8000)), 38, 20},
      // 32.8 / 32.3 and 21.4 / 21.7 dB.
      {"350 Hz tone", AfterSilence(Tone(350, 12000)), 28, 18},
      // 41.2 / 39.7 and 13.0 / 13.0 dB.
      {"noise", AfterSilence(test::MakeSignal(test::Noise(2000), 8000, 2)), 35, 10},
  };
}

// An RTP packet (RFC 3550) of payload type 102 carrying `bytes` bytes of frames (RFC 3952).
std::vector<uint8_t> RtpPacket(uint16_t sequence, uint32_t timestamp, const uint8_t *frames,
                               size_t bytes) {
  constexpr uint32_t kSsrc = 0x1B2C3D4E;
  std::vector<uint8_t> packet = {0x80, static_cast<uint8_t>(sequence == 0 ? 0x80 | 102 : 102)};
  for (int shift : {8, 0})
    packet.push_back(static_cast<uint8_t>(sequence >> shift));
  for (uint32_t word : {timestamp, kSsrc}) {
    for (int shift : {24, 16, 8, 0})
      packet.push_back(static_cast<uint8_t>(word >> shift));
  }
  packet.insert(packet.end(), frames, frames + bytes);
  return packet;
}

class IlbcPeersTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!testing_media::FfmpegAvailable())
      GTEST_SKIP() << "ffmpeg is not installed (package ffmpeg)";
    ASSERT_FALSE(folder_.path().empty());
  }

  std::string Path(const std::string &name) const { return folder_.path() + name; }

  // ffmpeg's decoding (its "ilbc" decoder) of what its input options name.
  std::vector<int16_t> FfmpegDecode(const std::string &input, const std::string &name) {
    EXPECT_TRUE(
        testing_media::RunFfmpeg(input + " -c:a pcm_s16le -f s16le '" + Path(name + ".s16") + "'"))
        << name;
    return peer_files::FromS16Le(folder_.ReadFile(name + ".s16"));
  }

  talk_base::TempFolder folder_;
};

// The storage format (RFC 3951 appendix; "#!iLBC20\n" or "#!iLBC30\n", then the frames).
TEST_F(IlbcPeersTest, StoredStreamsDecodeAlikeWithFfmpeg) {
  for (const Signal &signal : Signals()) {
    for (const Mode &mode : {k20Ms, k30Ms}) {
      const std::string what =
          std::string(signal.name) + ", " + std::to_string(mode.frame_ms) + " ms";
      const std::vector<uint8_t> stream = Encode(mode, signal.samples);
      const std::string name = "stream" + std::to_string(mode.frame_ms) + ".lbc";
      ASSERT_TRUE(folder_.WriteFile(name, "#!iLBC" + std::to_string(mode.frame_ms) + "\n" +
                                              std::string(stream.begin(), stream.end())));
      const std::vector<int16_t> theirs = FfmpegDecode("-f ilbc -i '" + Path(name) + "'", name);
      ASSERT_EQ(stream.size() / mode.bytes * mode.samples, theirs.size()) << what;
      const double unenhanced = Snr(DecodeUnenhanced(mode, stream), theirs, 0);
      const double enhanced = Snr(Decode(mode, stream), theirs, mode.enhancer_delay);
      RecordProperty(what + " unenhanced snr_db", std::to_string(unenhanced));
      RecordProperty(what + " enhanced snr_db", std::to_string(enhanced));
      EXPECT_GT(unenhanced, signal.min_unenhanced_snr_db) << what;
      EXPECT_GT(enhanced, signal.min_enhanced_snr_db) << what;
    }
  }
}

// Our RTP packets of one frame each, received by ffmpeg as the SDP of RFC 3952 describes them.
// (ffmpeg plays only the first frame of a packet of several, so those are left to our own
// jitter buffer's tests.)
TEST_F(IlbcPeersTest, RtpPacketsDescribedByAnSdpDecodeAlikeWithFfmpeg) {
  const std::vector<int16_t> input = AfterSilence(test::MakeSignal(test::Talker(9000), 8000, 2));
  for (const Mode &mode : {k20Ms, k30Ms}) {
    const std::string what = std::to_string(mode.frame_ms) + " ms";
    const std::vector<uint8_t> stream = Encode(mode, input);
    const uint16_t port = talk_base::FreeUdpPort();
    const std::string sdp = "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=ilbc\r\nc=IN IP4 127.0.0.1\r\n"
                            "t=0 0\r\nm=audio " +
                            std::to_string(port) +
                            " RTP/AVP 102\r\na=rtpmap:102 iLBC/8000\r\na=fmtp:102 mode=" +
                            std::to_string(mode.frame_ms) + "\r\n";
    ASSERT_TRUE(folder_.WriteFile("stream.sdp", sdp));
    const size_t frames = stream.size() / mode.bytes;
    // ffmpeg ends after the audio of all but the last two frames, not waiting for more.
    const double seconds = double(frames - 2) * mode.samples / 8000;
    testing_media::FfmpegProcess ffmpeg("-protocol_whitelist file,udp,rtp -i '" +
                                        Path("stream.sdp") + "' -t " + std::to_string(seconds) +
                                        " -c:a pcm_s16le -f s16le '" + Path("rtp.s16") + "'");
    ASSERT_TRUE(talk_base::WaitForUdpPort(port)) << what;
    talk_base::UdpLoopbackSocket socket;
    for (size_t f = 0; f < frames; ++f) {
      const std::vector<uint8_t> packet =
          RtpPacket(static_cast<uint16_t>(f), static_cast<uint32_t>(f * mode.samples),
                    stream.data() + f * mode.bytes, mode.bytes);
      socket.SendTo(port, packet.data(), packet.size());
    }
    ASSERT_TRUE(ffmpeg.Wait(20000)) << what;
    const std::vector<int16_t> theirs = peer_files::FromS16Le(folder_.ReadFile("rtp.s16"));
    ASSERT_GE(theirs.size(), (frames - 3) * mode.samples) << what;
    const double snr = Snr(DecodeUnenhanced(mode, stream), theirs, 0);
    RecordProperty(what + " rtp snr_db", std::to_string(snr));
    EXPECT_GT(snr, 23) << what; // as the stored talker
  }
}

} // namespace
} // namespace webrtc
