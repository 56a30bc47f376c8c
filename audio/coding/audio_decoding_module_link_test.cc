// The decoding module's delay over a simulated network path, on the fake clock: a 20 ms PCMU
// stream of silence with a click each second crosses the link, the module is pulled every 10 ms,
// and each click heard against the moment it was made gives the mouth-to-ear delay of the jitter
// buffer. Per 10 s window that delay must hold steady under steady jitter, come back after a
// burst or an outage, and meet a lip-sync request without adding the buffer's floor on top.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "audio/codecs/g711.h"
#include "audio/coding/audio_decoding_module_impl.h"
#include "base/clock.h"
#include "base/thread.h"
#include "media/audio_frame.h"
#include "testing/fake_clock.h"
#include "testing/simulated_link.h"

namespace webrtc {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRateHz = 8000;
constexpr int kPacketMs = 20;
constexpr int kClickPeriodMs = 1000;
constexpr int kClickMs = 30;
constexpr int kWindowMs = 10000;
constexpr int kHeaderBytes = 6; // sequence number and timestamp ahead of the payload

// Silence with a 1 kHz click at the start of every second of the stream.
int16_t ClickSignal(int n) {
  const int phase = n % (kRateHz * kClickPeriodMs / 1000);
  return phase < kRateHz * kClickMs / 1000
             ? static_cast<int16_t>(12000 * std::sin(2 * kPi * 1000 * phase / kRateHz))
             : 0;
}

struct PathCase {
  const char *name;
  test::LinkConditions conditions;
  int extra_delay_ms; // what a linked video channel asks the voice channel to wait
  int seconds;
  int outage_at_ms; // nothing crosses the link for outage_ms from here; 0: none
  int outage_ms;
  // What video asks once the outage ends (-1: extra_delay_ms all through), coming down by
  // ask_step_ms each second to extra_delay_ms (as after a loss) or staying (0).
  int ask_after_outage_ms = -1;
  int ask_step_ms = 0;
};

int AskedAt(const PathCase &path, int at_ms) {
  const int ended_ms = path.outage_at_ms + path.outage_ms;
  if (path.ask_after_outage_ms < 0 || at_ms < ended_ms)
    return path.extra_delay_ms;
  if (path.ask_step_ms == 0)
    return path.ask_after_outage_ms;
  return std::max(path.extra_delay_ms,
                  path.ask_after_outage_ms - (at_ms - ended_ms) / 1000 * path.ask_step_ms);
}

// The median delay of the clicks heard in each 10 s window of the stream (-1: none heard).
std::vector<int> DelayPerWindow(const PathCase &path) {
  talk_base::ScopedFakeClock clock;
  talk_base::AutoThread thread; // the link delivers on the test's thread
  test::SimulatedLink link(&thread, 7);
  link.SetConditions(path.conditions);
  const int64_t start_ms = talk_base::ClockTimeMillis();
  link.SetFilter([&](const uint8_t *, size_t) {
    const int64_t at = talk_base::ClockTimeMillis() - start_ms;
    return path.outage_ms > 0 && at >= path.outage_at_ms && at < path.outage_at_ms + path.outage_ms;
  });
  AudioDecodingModuleImpl module(1);
  link.SetReceiver([&module](const uint8_t *data, size_t length, uint32_t arrival_ms) {
    WebRtcRTPHeader header;
    header.payload_type = 0; // PCMU
    header.sequence_number = static_cast<uint16_t>(data[0] << 8 | data[1]);
    header.timestamp = static_cast<uint32_t>(data[2]) << 24 | static_cast<uint32_t>(data[3]) << 16 |
                       static_cast<uint32_t>(data[4]) << 8 | data[5];
    header.ssrc = 0x1234;
    module.IncomingPacket(data + kHeaderBytes, static_cast<int>(length) - kHeaderBytes, header,
                          arrival_ms);
  });

  std::vector<std::vector<int>> windows(static_cast<size_t>(path.seconds * 1000 / kWindowMs));
  const int samples_per_packet = kRateHz * kPacketMs / 1000;
  int sent_samples = 0;
  int quiet = 0;
  int delay = 0;
  AudioFrame frame;
  for (int at = 1; at <= path.seconds * 1000; ++at) {
    clock.AdvanceTimeMillis(1);
    thread.ProcessMessages(0);
    const auto now = static_cast<uint32_t>(talk_base::ClockTimeMillis());
    if (at % kPacketMs == 0) {
      // The packet of the last 20 ms, sent as its last sample is made.
      std::vector<int16_t> samples(static_cast<size_t>(samples_per_packet));
      for (int n = 0; n < samples_per_packet; ++n)
        samples[static_cast<size_t>(n)] = ClickSignal(sent_samples + n);
      std::vector<uint8_t> datagram(kHeaderBytes + static_cast<size_t>(samples_per_packet));
      const auto sequence = static_cast<uint16_t>(sent_samples / samples_per_packet);
      const auto timestamp = static_cast<uint32_t>(sent_samples);
      datagram[0] = static_cast<uint8_t>(sequence >> 8);
      datagram[1] = static_cast<uint8_t>(sequence);
      for (int b = 0; b < 4; ++b)
        datagram[static_cast<size_t>(2 + b)] = static_cast<uint8_t>(timestamp >> (24 - 8 * b));
      G711_EncodeU(samples.data(), static_cast<int16_t>(samples_per_packet),
                   datagram.data() + kHeaderBytes);
      sent_samples += samples_per_packet;
      link.Send(datagram.data(), datagram.size());
    }
    if (at % 10 != 0)
      continue;
    EXPECT_EQ(0, module.PullAudio10Ms(kRateHz, frame, now, AskedAt(path, at), &delay));
    for (int i = 0; i < frame.samples_per_channel_; ++i) {
      if (std::abs(frame.data_[i]) < 3000) {
        ++quiet;
        continue;
      }
      if (quiet > kRateHz * (kClickPeriodMs / 2) / 1000) {
        // The 10 ms just pulled play from now on; the click was made at a whole second.
        const int heard_ms = at + i * 1000 / kRateHz;
        const int made_ms = (heard_ms - path.conditions.delay_ms) / kClickPeriodMs * kClickPeriodMs;
        const size_t window = static_cast<size_t>(made_ms / kWindowMs);
        if (window < windows.size())
          windows[window].push_back(heard_ms - made_ms);
      }
      quiet = 0;
    }
  }
  link.SetReceiver(nullptr);
  std::vector<int> medians;
  for (std::vector<int> &delays : windows) {
    std::sort(delays.begin(), delays.end());
    medians.push_back(delays.empty() ? -1 : delays[delays.size() / 2]);
  }
  return medians;
}

std::string Listed(const std::vector<int> &values) {
  std::string text;
  for (int value : values)
    text += " " + std::to_string(value);
  return text;
}

double Mean(const std::vector<int> &values, size_t from, size_t to) {
  double sum = 0;
  for (size_t at = from; at < to; ++at)
    sum += values[at];
  return sum / static_cast<double>(to - from);
}

test::LinkConditions Jittered(int jitter_ms) {
  test::LinkConditions conditions;
  conditions.delay_ms = 20;
  conditions.jitter_ms = jitter_ms;
  conditions.reorder = true;
  return conditions;
}

TEST(AudioDecodingModuleLinkTest, DelayHoldsSteadyUnderSteadyJitter) {
  const PathCase cases[] = {
      {"jitter 0-100 ms", Jittered(100), 0, 180, 0, 0},
      {"jitter 0-100 ms, 5% loss",
       [] {
         test::LinkConditions lossy = Jittered(100);
         lossy.loss = 0.05;
         return lossy;
       }(),
       0, 180, 0, 0},
      {"jitter 0-200 ms, video asking 250 ms", Jittered(200), 250, 180, 0, 0},
  };
  for (const PathCase &path : cases) {
    SCOPED_TRACE(path.name);
    const std::vector<int> windows = DelayPerWindow(path);
    std::cout << path.name << ": delay per 10 s (ms):" << Listed(windows) << std::endl;
    ASSERT_EQ(18u, windows.size());
    // From 20 s on: within 20 ms of the 20-30 s window, and the last third no later than the
    // first.
    for (size_t at = 2; at < windows.size(); ++at)
      EXPECT_NEAR(windows[2], windows[at], 20) << "window " << at << ":" << Listed(windows);
    EXPECT_LE(Mean(windows, 12, 18), Mean(windows, 2, 8) + 10) << Listed(windows);
  }
}

TEST(AudioDecodingModuleLinkTest, LipSyncRequestRaisesTheFloorWithoutAddingToIt) {
  // The jitter buffer alone holds about its 100 ms floor here; a request of 300 ms from video
  // is met at 300 ms, not on top of the floor.
  test::LinkConditions clean;
  clean.delay_ms = 20;
  const struct {
    int extra_delay_ms;
    int lowest_ms, highest_ms; // beyond the link's own 20 ms
  } cases[] = {{0, 90, 150}, {60, 90, 150}, {300, 290, 340}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.extra_delay_ms);
    const std::vector<int> windows = DelayPerWindow({"clean", clean, c.extra_delay_ms, 40, 0, 0});
    std::cout << "asked " << c.extra_delay_ms << " ms: delay per 10 s (ms):" << Listed(windows)
              << std::endl;
    for (size_t at = 1; at < windows.size(); ++at) {
      EXPECT_GE(windows[at] - 20, c.lowest_ms) << "window " << at;
      EXPECT_LE(windows[at] - 20, c.highest_ms) << "window " << at;
    }
  }
}

TEST(AudioDecodingModuleLinkTest, DelayComesBackAfterABurstOrAnOutage) {
  const PathCase cases[] = {
      {"500 ms burst", Jittered(0), 0, 60, 30300, 500},
      {"2 s outage", Jittered(0), 0, 60, 30300, 2000},
      {"500 ms burst under jitter", Jittered(60), 0, 60, 30300, 500},
      {"2 s outage with video asking 150 ms", Jittered(0), 150, 60, 30300, 2000},
      // Asks that come down by less than the buffer's tolerance band around its target.
      {"500 ms burst, video asking 150 ms and 120 after it", Jittered(0), 150, 60, 30300, 500, 120},
      {"2 s outage, video asking 150 ms and 120 after it", Jittered(0), 150, 60, 30300, 2000, 120},
      {"2 s outage, video asking 220 ms after it and 50 ms less each second", Jittered(0), 0, 60,
       30300, 2000, 220, 50},
  };
  for (const PathCase &path : cases) {
    SCOPED_TRACE(path.name);
    const std::vector<int> windows = DelayPerWindow(path);
    std::cout << path.name << ": delay per 10 s (ms):" << Listed(windows) << std::endl;
    ASSERT_EQ(6u, windows.size());
    // The window before the burst (20-30 s) against those from 10 s after it (40 s on), less
    // what the ask came down by.
    const int ask_drop_ms =
        path.ask_after_outage_ms < 0 || path.ask_step_ms > 0
            ? 0
            : std::max(path.extra_delay_ms, 100) - std::max(path.ask_after_outage_ms, 100);
    for (size_t at = 4; at < windows.size(); ++at)
      EXPECT_NEAR(windows[2] - ask_drop_ms, windows[at], 20)
          << "window " << at << ":" << Listed(windows);
  }
}

} // namespace
} // namespace webrtc
