// ffmpeg as a real RTP sender of PCMU, G.722 and libopus: its packets reach a socket of the test,
// pass a relay that loses, delays and reorders some of them (seeded), are parsed by our RTP parser
// and play through the built-in decoding module on a clock scripted from their arrival times; and
// they pass our RTP receiver, which must read their timestamps at the sender's clock.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "audio/coding/audio_decoding_module.h"
#include "base/real_time_clock.h"
#include "media/audio_frame.h"
#include "rtp_rtcp/rtp_receiver.h"
#include "rtp_rtcp/rtp_utility.h"
#include "testing/fake_clock.h"
#include "testing/ffmpeg_tool.h"
#include "testing/temp_folder.h"
#include "testing/wav_file.h"

namespace webrtc {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Received {
  uint32_t arrival_ms;
  std::vector<uint8_t> packet;
};

// Receives every datagram sent to its port until the sender is done.
class UdpReceiver {
public:
  UdpReceiver() : socket_(::socket(AF_INET, SOCK_DGRAM, 0)) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socket_, reinterpret_cast<sockaddr *>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(socket_, reinterpret_cast<sockaddr *>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~UdpReceiver() { ::close(socket_); }
  int port() const { return port_; }

  std::vector<Received> ReceiveWhile(const std::atomic<bool> &sending) {
    std::vector<Received> received;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      pollfd ready = {socket_, POLLIN, 0};
      if (::poll(&ready, 1, 200) <= 0) {
        if (!sending)
          break;
        continue;
      }
      uint8_t buffer[2048];
      const ssize_t length = ::recv(socket_, buffer, sizeof(buffer), 0);
      if (length <= 0)
        continue;
      const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - start);
      received.push_back(
          {static_cast<uint32_t>(elapsed.count()), std::vector<uint8_t>(buffer, buffer + length)});
    }
    return received;
  }

private:
  const int socket_;
  int port_ = 0;
};

// The relay's row: loss and extra delay, seeded.
struct RelayRow {
  std::string name;
  int loss_percent;
  int jitter_ms;
  int swap_percent;
};

std::vector<Received> Relay(std::vector<Received> packets, const RelayRow &row) {
  uint32_t seed = 4242;
  auto random = [&seed](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<uint32_t>(range));
  };
  std::vector<Received> out;
  for (Received &packet : packets) {
    if (row.loss_percent > 0 && random(100) < row.loss_percent)
      continue;
    packet.arrival_ms += static_cast<uint32_t>(row.jitter_ms > 0 ? random(row.jitter_ms + 1) : 0);
    out.push_back(packet);
    if (row.swap_percent > 0 && out.size() >= 2 && random(100) < row.swap_percent)
      std::swap(out[out.size() - 1].arrival_ms, out[out.size() - 2].arrival_ms);
  }
  std::stable_sort(out.begin(), out.end(), [](const Received &a, const Received &b) {
    return a.arrival_ms < b.arrival_ms;
  });
  return out;
}

double ToneLevel(const std::vector<int16_t> &samples, int rate, double frequency) {
  double s = 0, c = 0;
  for (size_t n = 0; n < samples.size(); ++n) {
    s += samples[n] * std::sin(2 * kPi * frequency * static_cast<double>(n) / rate);
    c += samples[n] * std::cos(2 * kPi * frequency * static_cast<double>(n) / rate);
  }
  return 2 * std::hypot(s, c) / static_cast<double>(samples.size());
}

// The RTP packets ffmpeg sends of two seconds of a 1 kHz tone at 16 kHz with the given encoder
// arguments, in their order of arrival (its RTCP on the same port left out).
void SendToneWithFfmpeg(const std::string &arguments, std::vector<Received> *media) {
  talk_base::TempFolder folder;
  const std::string tone = folder.path() + "tone.wav";
  ASSERT_TRUE(testing_media::WriteToneWav(tone, 16000, 1, 1000, 8000, 2000));
  UdpReceiver receiver;
  std::atomic<bool> sending{true};
  bool sent = false;
  std::thread sender([&] {
    sent = testing_media::RunFfmpeg("-re -i '" + tone + "' " + arguments +
                                    " -f rtp 'rtp://127.0.0.1:" + std::to_string(receiver.port()) +
                                    "?pkt_size=172'");
    sending = false;
  });
  const std::vector<Received> received = receiver.ReceiveWhile(sending);
  sender.join();
  ASSERT_TRUE(sent);
  ASSERT_GT(received.size(), 80u);
  for (const Received &packet : received) {
    WebRtcRTPHeader header;
    ASSERT_TRUE(ParseRtpHeader(packet.packet.data(), packet.packet.size(), &header));
    if (header.payload_type < 72 || header.payload_type > 76)
      media->push_back(packet);
  }
}

TEST(AudioReceiveFfmpegTest, FfmpegRtpStreamsPlayThroughTheDecodingModule) {
  if (!testing_media::FfmpegAvailable())
    GTEST_SKIP() << "ffmpeg is not installed (package ffmpeg)";
  struct Codec {
    std::string name;
    std::string arguments;
    int payload_type;
    int rate_hz;
    uint32_t timestamp_step; // per 20 ms packet
    size_t payload_bytes;    // 0: variable
  };
  const std::vector<Codec> codecs = {
      {"PCMU", "-ar 8000 -ac 1 -c:a pcm_mulaw -af aresample=8000,asetnsamples=160", 0, 8000, 160,
       160},
      {"G722", "-ar 16000 -ac 1 -c:a g722 -af asetnsamples=320", 9, 16000, 160, 160},
      {"opus-uwb", "-ar 48000 -ac 1 -c:a libopus -b:a 32k -payload_type 69", 69, 32000, 960, 0},
  };
  const std::vector<RelayRow> rows = {
      {"clean", 0, 0, 0}, {"5 % loss", 5, 0, 0}, {"jitter 0-40 ms, swaps", 1, 40, 5}};
  for (const Codec &codec : codecs) {
    SCOPED_TRACE(codec.name);
    std::vector<Received> media;
    ASSERT_NO_FATAL_FAILURE(SendToneWithFfmpeg(codec.arguments, &media));

    // ffmpeg's stream as we expect it before judging our output.
    for (const Received &packet : media) {
      WebRtcRTPHeader header;
      ParseRtpHeader(packet.packet.data(), packet.packet.size(), &header);
      EXPECT_EQ(codec.payload_type, header.payload_type);
    }
    for (size_t i = 1; i + 1 < media.size(); ++i) {
      WebRtcRTPHeader previous, header;
      ParseRtpHeader(media[i - 1].packet.data(), media[i - 1].packet.size(), &previous);
      ParseRtpHeader(media[i].packet.data(), media[i].packet.size(), &header);
      EXPECT_EQ(codec.timestamp_step, header.timestamp - previous.timestamp) << i;
      if (codec.payload_bytes != 0) {
        EXPECT_EQ(codec.payload_bytes, media[i].packet.size() - header.header_length) << i;
      }
    }

    for (const RelayRow &row : rows) {
      SCOPED_TRACE(row.name);
      const std::vector<Received> relayed = Relay(media, row);
      std::unique_ptr<AudioDecodingModule> module = AudioDecodingModule::Create(1);
      AudioFrame frame;
      std::vector<int16_t> played;
      size_t next = 0;
      const uint32_t clock_start = 0xFFFFFFFFu - 1000;
      for (uint32_t t = 0; t < relayed.back().arrival_ms + 500; t += 10) {
        for (; next < relayed.size() && relayed[next].arrival_ms <= t; ++next) {
          WebRtcRTPHeader header;
          const std::vector<uint8_t> &packet = relayed[next].packet;
          ASSERT_TRUE(ParseRtpHeader(packet.data(), packet.size(), &header));
          module->IncomingPacket(packet.data() + header.header_length,
                                 static_cast<int>(packet.size() - header.header_length), header,
                                 clock_start + relayed[next].arrival_ms);
        }
        int delay = 0;
        ASSERT_EQ(0, module->PullAudio10Ms(codec.rate_hz, frame, clock_start + t, 0, &delay));
        ASSERT_EQ(codec.rate_hz / 100, frame.samples_per_channel_);
        played.insert(played.end(), frame.data_, frame.data_ + frame.samples_per_channel_);
      }
      // The middle second: the source's 1000 Hz tone at its level, no other tone, no clicks.
      ASSERT_GT(played.size(), static_cast<size_t>(2 * codec.rate_hz));
      // Levels are taken per 100 ms, since concealment may shift the tone's phase.
      double level = 0, other = 0;
      const int window = codec.rate_hz / 10;
      for (int start = codec.rate_hz / 2; start < codec.rate_hz * 3 / 2; start += window) {
        const std::vector<int16_t> part(played.begin() + start, played.begin() + start + window);
        level += ToneLevel(part, codec.rate_hz, 1000) / 10;
        other += ToneLevel(part, codec.rate_hz, 700) / 10;
      }
      EXPECT_NEAR(8000, level, 8000 * 0.25);
      EXPECT_LT(other, 800);
      int largest_step = 0;
      for (size_t n = 1; n < played.size(); ++n)
        largest_step = std::max(largest_step, std::abs(played[n] - played[n - 1]));
      EXPECT_LE(largest_step, 2 * 8000 * 2 * kPi * 1000 / codec.rate_hz);
    }
  }
}

// ffmpeg's packets as another sender stamps them, through our RTP receiver registered as that
// sender describes them, arriving at the pace their timestamps give at the codec's RTP clock
// (RFC 3551, RFC 7587): every payload is delivered whole and the receiver reports no jitter,
// since it reads the timestamps at the sender's clock.
TEST(AudioReceiveFfmpegTest, FfmpegRtpStreamsPassTheRtpReceiverOnTheSendersClock) {
  if (!testing_media::FfmpegAvailable())
    GTEST_SKIP() << "ffmpeg is not installed (package ffmpeg)";
  struct Codec {
    std::string name;
    std::string arguments;
    const char *payload_name;
    uint8_t payload_type;
    int32_t frequency;
    uint8_t channels;
    uint32_t rtp_clock_hz;
  };
  const std::vector<Codec> codecs = {
      {"PCMU", "-ar 8000 -ac 1 -c:a pcm_mulaw -af aresample=8000,asetnsamples=160", "PCMU", 0, 8000,
       1, 8000},
      {"G722", "-ar 16000 -ac 1 -c:a g722 -af asetnsamples=320", "G722", 9, 16000, 1, 8000},
      // Constant rate keeps every packet within the muxer's payload size.
      {"stereo Opus", "-ar 48000 -ac 2 -c:a libopus -b:a 32k -vbr off -payload_type 111", "opus",
       111, 48000, 2, 48000},
  };
  for (const Codec &codec : codecs) {
    SCOPED_TRACE(codec.name);
    std::vector<Received> media;
    ASSERT_NO_FATAL_FAILURE(SendToneWithFfmpeg(codec.arguments, &media));

    talk_base::ScopedFakeClock process_clock;
    RealTimeClock clock(1700000000ll * 1000000);
    RTPReceiver receiver(true, &clock);
    ASSERT_EQ(0, receiver.AddReceivePayload(codec.payload_name, codec.payload_type, codec.frequency,
                                            codec.channels, 0));
    uint32_t now_ms = 1000;
    uint32_t previous_timestamp = 0;
    for (size_t i = 0; i < media.size(); ++i) {
      const std::vector<uint8_t> &packet = media[i].packet;
      WebRtcRTPHeader header;
      ASSERT_TRUE(ParseRtpHeader(packet.data(), packet.size(), &header));
      if (i > 0) {
        const uint32_t step_ms =
            (header.timestamp - previous_timestamp) * 1000 / codec.rtp_clock_hz;
        process_clock.AdvanceTimeMillis(step_ms);
        now_ms += step_ms;
      }
      previous_timestamp = header.timestamp;
      bool ssrc_changed = false, payload_changed = false;
      const uint8_t *payload = nullptr;
      size_t payload_length = 0;
      ASSERT_EQ(0, receiver.ReceivePacket(
                       &header, packet.data(), static_cast<uint16_t>(packet.size()), 0, now_ms,
                       &ssrc_changed, &payload_changed, &payload, &payload_length));
      EXPECT_EQ(packet.size() - header.header_length, payload_length) << "packet " << i;
    }
    ReceiveReportFigures figures;
    ASSERT_EQ(0, receiver.ReportFigures(&figures));
    EXPECT_EQ(media.size(), receiver.ReceivedPackets());
    EXPECT_EQ(0, figures.cumulative_lost);
    // Arrival times in RTP units come from the NTP fraction, truncated: a unit either way.
    EXPECT_LE(figures.jitter, 1u);
  }
}

} // namespace
} // namespace webrtc
