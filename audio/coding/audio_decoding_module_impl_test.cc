#include "audio/coding/audio_decoding_module_impl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "audio/codecs/g711.h"
#include "audio/codecs/g722.h"
#include "audio/codecs/g729.h"
#include "audio/codecs/opus_interface.h"
#include "audio/codecs/pcm16b.h"
#include "audio/coding/red_payload.h"
#include "media/audio_frame.h"

namespace webrtc {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Two tones under a slowly varying envelope, in speech-like bursts of 1.5 s with 0.5 s pauses.
double Envelope(double t) {
  const double burst = std::fmod(t, 2.0);
  return burst < 1.5 ? 0.6 + 0.4 * std::sin(2 * kPi * 0.7 * t) : 0.0;
}

int16_t Signal(int n, int rate_hz) {
  const double t = static_cast<double>(n) / rate_hz;
  return static_cast<int16_t>(std::lround(
      Envelope(t) * (5000 * std::sin(2 * kPi * 300 * t) + 2000 * std::sin(2 * kPi * 770 * t))));
}

int LargestSignalStep(int rate_hz) {
  int largest = 0;
  for (int n = 1; n < rate_hz * 2; ++n)
    largest = std::max(largest, std::abs(Signal(n, rate_hz) - Signal(n - 1, rate_hz)));
  return largest;
}

enum class Codec { kL16, kPcmu, kG722, kOpus, kG729, kRedPcmu };

// Codes 10 ms blocks of the signal into packets of `packet_ms`.
class Sender {
public:
  Sender(Codec codec, int packet_ms) : codec_(codec), packet_ms_(packet_ms) {
    switch (codec) {
    case Codec::kG722:
      G722_Create(&g722_);
      G722_Init(g722_);
      break;
    case Codec::kOpus:
      Opus_EncoderCreate(&opus_, 16000, 1, kOpusAudio);
      break;
    case Codec::kG729:
      g729_ = G729_CreateEnc();
      G729_EncoderInit(g729_);
      break;
    default:
      break;
    }
  }
  ~Sender() {
    if (g722_ != nullptr)
      G722_Free(g722_);
    if (opus_ != nullptr)
      Opus_Free(opus_);
    G729_FreeEnc(g729_);
  }
  int rate_hz() const { return codec_ == Codec::kG722 || codec_ == Codec::kOpus ? 16000 : 8000; }
  int rtp_clock_hz() const { return codec_ == Codec::kG722 ? 8000 : rate_hz(); }
  int payload_type() const {
    switch (codec_) {
    case Codec::kL16:
      return 105;
    case Codec::kG722:
      return 9;
    case Codec::kOpus:
      return 121;
    case Codec::kG729:
      return 18;
    case Codec::kPcmu:
    case Codec::kRedPcmu:
      break;
    }
    return 0;
  }
  void set_packet_ms(int packet_ms) { packet_ms_ = packet_ms; }

  // The next packet's payload, and its timestamp step.
  std::vector<uint8_t> Next(int *samples_coded) {
    const int count = rate_hz() * packet_ms_ / 1000;
    std::vector<int16_t> samples(static_cast<size_t>(count));
    for (int n = 0; n < count; ++n)
      samples[static_cast<size_t>(n)] = Signal(position_ + n, rate_hz());
    position_ += count;
    *samples_coded = count;
    std::vector<uint8_t> payload(4000);
    int bytes = 0;
    switch (codec_) {
    case Codec::kL16:
      bytes = Pcm16b_Encode(samples.data(), static_cast<int16_t>(count), payload.data());
      break;
    case Codec::kPcmu:
    case Codec::kRedPcmu:
      bytes = G711_EncodeU(samples.data(), static_cast<int16_t>(count), payload.data());
      break;
    case Codec::kG722:
      bytes = G722_Encode(g722_, samples.data(), static_cast<int16_t>(count), payload.data());
      break;
    case Codec::kOpus:
      bytes = Opus_Encode(opus_, samples.data(), static_cast<int16_t>(count), 4000, payload.data());
      break;
    case Codec::kG729:
      bytes = G729_Encode(g729_, samples.data(), static_cast<int16_t>(count), payload.data());
      break;
    }
    payload.resize(static_cast<size_t>(std::max(bytes, 0)));
    return payload;
  }

private:
  const Codec codec_;
  int packet_ms_;
  int position_ = 0;
  G722State *g722_ = nullptr;
  OpusInst *opus_ = nullptr;
  G729EncInst *g729_ = nullptr;
};

struct Arrival {
  uint32_t at_ms;
  WebRtcRTPHeader header;
  std::vector<uint8_t> payload;
};

// One row of network conditions.
struct Conditions {
  std::string name;
  Codec codec;
  int packet_ms;
  int loss_percent = 0;
  int burst_length = 0;    // one burst of this many packets lost at 4 s
  int jitter_ms = 0;       // uniform 0..jitter_ms
  bool heavy_tail = false; // 2 % of packets 200 ms late
  int swap_percent = 0;
  bool late_by_three = false; // every 50th packet comes three packets late
  int duplicate_percent = 0;
  bool spike = false;         // nothing for 500 ms at 5 s, then everything at once
  int drift_permille = 0;     // the sender's clock runs fast (+) or slow (-)
  bool ssrc_change = false;   // at 6 s, with new sequence numbers and timestamps
  bool length_change = false; // 20 ms packets become 40 ms at 5 s
};

constexpr int kCallMs = 10000;
constexpr uint16_t kFirstSequence = 65500;

std::vector<Arrival> MakeArrivals(const Conditions &row) {
  Sender sender(row.codec, row.packet_ms);
  uint32_t seed = 12345;
  auto random = [&seed](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<uint32_t>(range));
  };
  std::vector<Arrival> arrivals;
  uint16_t sequence = kFirstSequence;
  uint32_t timestamp = 0xFFFFF000u;
  uint32_t ssrc = 0x5151;
  double send_ms = 0;
  int index = 0;
  int packet_ms = row.packet_ms;
  std::vector<uint8_t> previous_primary;
  uint32_t previous_timestamp = 0;
  while (send_ms < kCallMs) {
    if (row.length_change && send_ms >= 5000 && packet_ms != 40) {
      packet_ms = 40;
      sender.set_packet_ms(40);
    }
    if (row.ssrc_change && send_ms >= 6000 && ssrc == 0x5151) {
      ssrc = 0x7777;
      sequence = static_cast<uint16_t>(sequence + 20000);
      timestamp += 0x40000000u;
    }
    int coded = 0;
    Arrival arrival;
    arrival.payload = sender.Next(&coded);
    arrival.header.payload_type = static_cast<uint8_t>(sender.payload_type());
    arrival.header.sequence_number = sequence;
    arrival.header.timestamp = timestamp;
    arrival.header.ssrc = ssrc;
    if (row.codec == Codec::kRedPcmu) {
      // Each packet carries the one before it as its redundant block, as the sender made it.
      std::vector<uint8_t> red = {0};
      if (!previous_primary.empty()) {
        const uint32_t offset = timestamp - previous_timestamp;
        const auto length = static_cast<uint32_t>(previous_primary.size());
        red = {0x80, static_cast<uint8_t>(offset >> 6),
               static_cast<uint8_t>(((offset & 0x3F) << 2) | (length >> 8)),
               static_cast<uint8_t>(length & 0xFF), 0};
        red.insert(red.end(), previous_primary.begin(), previous_primary.end());
      }
      previous_primary = arrival.payload;
      previous_timestamp = timestamp;
      red.insert(red.end(), arrival.payload.begin(), arrival.payload.end());
      arrival.payload = red;
      arrival.header.payload_type = kRedPayloadType;
    }
    double delay = row.jitter_ms > 0 ? random(row.jitter_ms + 1) : 0;
    if (row.heavy_tail && random(100) < 2)
      delay += 200;
    const double sent_at = send_ms;
    if (row.spike && sent_at >= 5000 && sent_at < 5500)
      delay += 5500 - sent_at;
    arrival.at_ms = static_cast<uint32_t>(sent_at + delay);
    const bool lost_randomly = row.loss_percent > 0 && random(100) < row.loss_percent;
    const int burst_start = 4000 / row.packet_ms;
    const bool lost_in_burst =
        row.burst_length > 0 && index >= burst_start && index < burst_start + row.burst_length;
    if (row.late_by_three && index % 50 == 25)
      arrival.at_ms += static_cast<uint32_t>(3 * packet_ms);
    if (!lost_randomly && !lost_in_burst) {
      if (row.duplicate_percent > 0 && random(100) < row.duplicate_percent)
        arrivals.push_back(arrival);
      arrivals.push_back(arrival);
      if (row.swap_percent > 0 && arrivals.size() >= 2 && random(100) < row.swap_percent)
        std::swap(arrivals[arrivals.size() - 1].at_ms, arrivals[arrivals.size() - 2].at_ms);
    }
    ++sequence;
    timestamp += static_cast<uint32_t>(coded * sender.rtp_clock_hz() / sender.rate_hz());
    send_ms += packet_ms * (1.0 + row.drift_permille / 1000.0);
    ++index;
  }
  std::stable_sort(arrivals.begin(), arrivals.end(),
                   [](const Arrival &a, const Arrival &b) { return a.at_ms < b.at_ms; });
  return arrivals;
}

// Packet time that no arrival carries (with RED, neither as primary nor as the next packet's
// redundant block), for rows whose sender keeps its clock and sequence.
int LostMs(const Conditions &row, const std::vector<Arrival> &arrivals) {
  const int sent = kCallMs / row.packet_ms;
  std::vector<bool> arrived(static_cast<size_t>(sent) + 1);
  for (const Arrival &arrival : arrivals) {
    const auto index = static_cast<uint16_t>(arrival.header.sequence_number - kFirstSequence);
    if (index < sent)
      arrived[index] = true;
  }
  int lost = 0;
  for (int i = 0; i < sent; ++i)
    lost += !arrived[static_cast<size_t>(i)] &&
            !(row.codec == Codec::kRedPcmu && arrived[static_cast<size_t>(i) + 1]);
  return lost * row.packet_ms;
}

struct Playout {
  std::vector<int16_t> samples;
  AudioConcealmeantStatistics concealment;
  int pulls_with_audio = 0;
};

// Plays a call at the codec's rate on a clock that starts just before its wrap.
Playout Play(const Conditions &row, int rate_hz) {
  AudioDecodingModuleImpl module(1);
  const std::vector<Arrival> arrivals = MakeArrivals(row);
  const uint32_t clock_start = 0xFFFFFFFFu - 3000;
  Playout playout;
  size_t next = 0;
  AudioFrame frame;
  for (uint32_t t = 0; t < kCallMs + 1000; t += 10) {
    for (; next < arrivals.size() && arrivals[next].at_ms <= t; ++next) {
      const Arrival &arrival = arrivals[next];
      module.IncomingPacket(arrival.payload.data(), static_cast<int>(arrival.payload.size()),
                            arrival.header, clock_start + arrival.at_ms);
    }
    int delay = 0;
    EXPECT_EQ(module.PullAudio10Ms(rate_hz, frame, clock_start + t, 0, &delay), 0) << row.name;
    EXPECT_EQ(frame.samples_per_channel_, rate_hz / 100) << row.name;
    EXPECT_EQ(frame.sample_rate_hz_, rate_hz) << row.name;
    playout.samples.insert(playout.samples.end(), frame.data_,
                           frame.data_ + frame.samples_per_channel_);
  }
  JitterAndLostStatistics jitter;
  module.GetStatistics(jitter, playout.concealment);
  return playout;
}

int LargestStep(const std::vector<int16_t> &samples) {
  int largest = 0;
  for (size_t n = 1; n < samples.size(); ++n)
    largest = std::max(largest, std::abs(samples[n] - samples[n - 1]));
  return largest;
}

struct Span {
  int begin_ms;
  int end_ms;
};

// Stretches of at least 20 ms in which every sample stays within +-4: audio gone quiet.
std::vector<Span> QuietRuns(const std::vector<int16_t> &samples, int rate_hz) {
  const int per_ms = rate_hz / 1000;
  std::vector<Span> runs;
  size_t start = 0;
  for (size_t n = 0; n <= samples.size(); ++n) {
    if (n < samples.size() && std::abs(samples[n]) <= 4)
      continue;
    if (n - start >= static_cast<size_t>(20 * per_ms))
      runs.push_back({static_cast<int>(start) / per_ms, static_cast<int>(n) / per_ms});
    start = n + 1;
  }
  return runs;
}

// The signal's pauses on the sender's clock, the time before and after the call and a lost
// burst, touching ones joined.
std::vector<Span> SentPauses(int drift_permille, Span lost) {
  const double scale = 1.0 + drift_permille / 1000.0;
  std::vector<Span> pauses = {{-kCallMs, 0}, {kCallMs, 3 * kCallMs}, lost};
  for (int burst_ms = 0; burst_ms < kCallMs; burst_ms += 2000)
    pauses.push_back(
        {static_cast<int>((burst_ms + 1500) * scale), static_cast<int>((burst_ms + 2000) * scale)});
  std::sort(pauses.begin(), pauses.end(),
            [](const Span &a, const Span &b) { return a.begin_ms < b.begin_ms; });
  std::vector<Span> joined;
  for (const Span &pause : pauses) {
    if (!joined.empty() && pause.begin_ms <= joined.back().end_ms)
      joined.back().end_ms = std::max(joined.back().end_ms, pause.end_ms);
    else
      joined.push_back(pause);
  }
  return joined;
}

bool ConcealsByExpanding(Codec codec) { return codec != Codec::kOpus && codec != Codec::kG729; }

constexpr int kBlockMs = 5;
constexpr int kLargestLagMs = 1000;

// Mean magnitude of each 5 ms block.
std::vector<double> BlockLevels(const std::vector<int16_t> &samples, int rate_hz) {
  const size_t block = static_cast<size_t>(rate_hz * kBlockMs / 1000);
  std::vector<double> levels(samples.size() / block);
  for (size_t n = 0; n < levels.size() * block; ++n)
    levels[n / block] += std::abs(samples[n]) / static_cast<double>(block);
  return levels;
}

// The sent signal's block levels on the sender's clock, which runs off by `drift_permille`.
std::vector<double> SentLevels(int rate_hz, int drift_permille) {
  std::vector<double> levels(kCallMs / kBlockMs + 1);
  std::vector<int> counts(levels.size());
  for (int n = 0;; ++n) {
    const double sent_ms = n * 1000.0 / rate_hz * (1.0 + drift_permille / 1000.0);
    const auto block = static_cast<size_t>(sent_ms / kBlockMs);
    if (block >= levels.size())
      break;
    levels[block] += std::abs(Signal(n, rate_hz));
    ++counts[block];
  }
  for (size_t b = 0; b < levels.size(); ++b)
    levels[b] /= std::max(counts[b], 1);
  return levels;
}

// For every second from the 2nd on, the output's lag behind the sending in ms: the lag whose
// block levels correlate best over the two seconds around it.
std::vector<int> LagPerSecond(const std::vector<int16_t> &output, int rate_hz, int drift_permille) {
  const std::vector<double> played = BlockLevels(output, rate_hz);
  const std::vector<double> sent = SentLevels(rate_hz, drift_permille);
  const int per_second = 1000 / kBlockMs;
  std::vector<int> lags;
  for (int second = 2; (second + 1) * per_second <= static_cast<int>(played.size()); ++second) {
    double best = -1;
    int best_lag = 0;
    for (int lag = 0; lag <= kLargestLagMs / kBlockMs; ++lag) {
      double cross = 0, power_played = 0, power_sent = 0;
      for (int b = (second - 1) * per_second; b < (second + 1) * per_second; ++b) {
        const int s = b - lag;
        const double reference = s >= 0 && s < static_cast<int>(sent.size()) ? sent[s] : 0.0;
        cross += played[static_cast<size_t>(b)] * reference;
        power_played += played[static_cast<size_t>(b)] * played[static_cast<size_t>(b)];
        power_sent += reference * reference;
      }
      const double score = cross / std::sqrt(power_played * power_sent + 1e-9);
      if (score > best) {
        best = score;
        best_lag = lag;
      }
    }
    lags.push_back(best_lag * kBlockMs);
  }
  return lags;
}

TEST(AudioDecodingModuleTest, NetworkConditionsTable) {
  const std::vector<Conditions> rows = {
      {"L16 20 ms, clean", Codec::kL16, 20},
      {"PCMU 20 ms, clean", Codec::kPcmu, 20},
      {"PCMU 20 ms, 5 % loss", Codec::kPcmu, 20, 5},
      {"PCMU 20 ms, 20 % loss", Codec::kPcmu, 20, 20},
      {"PCMU 20 ms, burst of 3", Codec::kPcmu, 20, 0, 3},
      {"PCMU 20 ms, burst of 10", Codec::kPcmu, 20, 0, 10},
      {"PCMU 20 ms, jitter 0-40 ms", Codec::kPcmu, 20, 0, 0, 40},
      {"PCMU 20 ms, heavy tail", Codec::kPcmu, 20, 0, 0, 20, true},
      {"PCMU 20 ms, swaps and duplicates", Codec::kPcmu, 20, 1, 0, 0, false, 5, true, 5},
      {"PCMU 20 ms, a 500 ms spike", Codec::kPcmu, 20, 0, 0, 0, false, 0, false, 0, true},
      {"PCMU 20 ms, sender 1 % fast", Codec::kPcmu, 20, 0, 0, 0, false, 0, false, 0, false, -10},
      {"PCMU 20 ms, sender 1 % slow", Codec::kPcmu, 20, 0, 0, 0, false, 0, false, 0, false, 10},
      {"PCMU, SSRC change", Codec::kPcmu, 20, 0, 0, 0, false, 0, false, 0, false, 0, true},
      {"PCMU, 20 then 40 ms", Codec::kPcmu, 20, 0, 0, 0, false, 0, false, 0, false, 0, false, true},
      {"G722 20 ms, 5 % loss, jitter", Codec::kG722, 20, 5, 0, 30},
      {"opus 20 ms, 5 % loss, jitter", Codec::kOpus, 20, 5, 0, 40},
      {"opus 60 ms, 1 % loss", Codec::kOpus, 60, 1},
      {"G729 20 ms, 5 % loss", Codec::kG729, 20, 5},
      {"RED over PCMU, 10 % loss", Codec::kRedPcmu, 20, 10},
  };
  for (const Conditions &row : rows) {
    const int rate_hz = row.codec == Codec::kG722 || row.codec == Codec::kOpus ? 16000 : 8000;
    const Playout playout = Play(row, rate_hz);
    // No clicks: the output's steps stay near the signal's own largest step.
    EXPECT_LE(LargestStep(playout.samples), 3 * LargestSignalStep(rate_hz)) << row.name;
    const AudioConcealmeantStatistics &c = playout.concealment;
    const uint64_t accounted =
        uint64_t{c.normal_ms} + c.accelerated_output_ms + c.slowed_output_ms + c.concealed_ms;
    const uint64_t played = static_cast<uint64_t>(kCallMs + 1000);
    if (ConcealsByExpanding(row.codec)) {
      // Every played 10 ms is accounted for, except the silence before the first packet; the
      // counters also hold what the stretcher's history still holds (at most 912 samples).
      EXPECT_LE(accounted, played + 912 / 8) << row.name;
      EXPECT_GE(accounted + 400, played) << row.name;
    }
    const bool only_losses = row.jitter_ms == 0 && !row.spike && row.swap_percent == 0 &&
                             !row.late_by_three && row.duplicate_percent == 0 &&
                             row.drift_permille == 0 && !row.ssrc_change && !row.length_change;
    if (ConcealsByExpanding(row.codec) && only_losses) {
      // Concealed: the time lost, and the same call's end as without loss.
      const Conditions clean{row.name + ", clean", row.codec, row.packet_ms};
      const int lost_ms = LostMs(row, MakeArrivals(row));
      const int expected =
          static_cast<int>(Play(clean, rate_hz).concealment.concealed_ms) + lost_ms;
      EXPECT_NEAR(static_cast<int>(c.concealed_ms), expected, std::max(20, lost_ms / 20))
          << row.name << ", " << lost_ms << " ms lost";
    }
    if (row.loss_percent == 0 && row.burst_length == 0 && row.jitter_ms == 0 && !row.spike) {
      EXPECT_LE(c.concealed_ms, 1200u) << row.name; // the call's end
    }
    if (row.burst_length == 10) {
      EXPECT_GE(c.concealed_ms, 200u) << row.name;
    }
    // Delay: the target is the 100 ms minimum delay (the jitter here keeps the estimate below it);
    // the core accelerates once the delay exceeds target + tolerance (target / 8 + 20 ms margin)
    // and slows down below target - tolerance. Around that band: one packet, the arrival jitter
    // and 20 ms for the decoder and the stretcher.
    const std::vector<int> lags = LagPerSecond(playout.samples, rate_hz, row.drift_permille);
    std::string shown;
    for (int lag : lags)
      shown += " " + std::to_string(lag);
    const int target = 100, tolerance = target / 8 + 20;
    const int late = row.jitter_ms + (row.heavy_tail ? 200 : 0);
    const int highest = target + tolerance + row.packet_ms + late + 20;
    const int lowest = target - tolerance - row.packet_ms;
    const size_t spike_second = 5 - 2; // lags start at the 2nd second
    for (size_t i = 0; i < lags.size(); ++i) {
      if (row.spike && i >= spike_second)
        continue;
      EXPECT_LE(lags[i], highest) << row.name << ", second " << i + 2 << ", lags" << shown;
      EXPECT_GE(lags[i], lowest) << row.name << ", second " << i + 2 << ", lags" << shown;
    }
    // Quiet output only where the sent signal paused (or a burst was lost), at a lag in the band.
    const std::vector<Span> pauses =
        SentPauses(row.drift_permille, {4000, 4000 + row.burst_length * row.packet_ms});
    constexpr int kSlackMs = 20;
    for (const Span &run : QuietRuns(playout.samples, rate_hz)) {
      if (row.spike && run.end_ms > 5000)
        continue; // the spike's own silence, and lags past the band after it
      const bool explained = std::any_of(pauses.begin(), pauses.end(), [&](const Span &pause) {
        return run.begin_ms >= pause.begin_ms + lowest - kSlackMs &&
               run.end_ms <= pause.end_ms + highest + kSlackMs;
      });
      EXPECT_TRUE(explained) << row.name << ", quiet from " << run.begin_ms << " to " << run.end_ms
                             << " ms";
    }
    if (row.spike) {
      // The 500 ms of held packets raise the delay; accelerating from the moment they come brings
      // it back near the band within 3 s.
      const int peak = *std::max_element(lags.begin() + spike_second, lags.end());
      EXPECT_GE(peak, 300) << row.name << ", lags" << shown;
      EXPECT_LE(lags.back(), target + tolerance + row.packet_ms + 40)
          << row.name << ", lags" << shown;
    }
    if (row.drift_permille != 0) {
      // 1 % over the call would add about 90 ms if nothing stretched.
      const int first = lags[0] + lags[1] + lags[2];
      const int last = lags[lags.size() - 1] + lags[lags.size() - 2] + lags[lags.size() - 3];
      EXPECT_LE(std::abs(last - first) / 3, tolerance) << row.name << ", lags" << shown;
    }
  }
}

// Without loss or jitter, PCMU and L16 play sample for sample what the decoder gives, at one delay.
TEST(AudioDecodingModuleTest, CleanStreamsPlayTheDecodedInputExactly) {
  for (Codec codec : {Codec::kL16, Codec::kPcmu}) {
    const Conditions row{codec == Codec::kL16 ? "L16" : "PCMU", codec, 20};
    const Playout playout = Play(row, 8000);
    // The expected samples: the signal through the codec alone, over the first 9 s.
    std::vector<int16_t> expected(8000 * 9);
    for (size_t n = 0; n < expected.size(); ++n) {
      int16_t sample = Signal(static_cast<int>(n), 8000);
      if (codec == Codec::kPcmu) {
        uint8_t code = 0;
        int16_t type = 0;
        G711_EncodeU(&sample, 1, &code);
        G711_DecodeU(nullptr, &code, 1, &sample, &type);
      }
      expected[n] = sample;
    }
    // The signal starts with a pause; align on the first loud sample of each.
    const auto loud = [](int16_t s) { return std::abs(s) > 500; };
    const auto played_start = std::find_if(playout.samples.begin(), playout.samples.end(), loud);
    const auto expected_start = std::find_if(expected.begin(), expected.end(), loud);
    ASSERT_NE(played_start, playout.samples.end()) << row.name;
    const size_t offset = static_cast<size_t>(expected_start - expected.begin());
    const size_t delay = static_cast<size_t>(played_start - playout.samples.begin()) - offset;
    ASSERT_GE(playout.samples.size(), delay + expected.size()) << row.name;
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(),
                           playout.samples.begin() + static_cast<long>(delay)))
        << row.name << ", delay " << delay;
  }
}

TEST(AudioDecodingModuleTest, SilenceBeforeTheFirstPacketAtEveryRate) {
  struct Case {
    int desired_rate_hz;
    int expected_samples;
  };
  for (const Case &test : std::vector<Case>{{16000, 160}, {48000, 480}, {-1, 160}, {8000, 80}}) {
    AudioDecodingModuleImpl module(3);
    AudioFrame frame;
    int delay = 0;
    ASSERT_EQ(module.PullAudio10Ms(test.desired_rate_hz, frame, 100, 0, &delay), 0);
    EXPECT_EQ(frame.samples_per_channel_, test.expected_samples) << test.desired_rate_hz;
    EXPECT_EQ(frame.num_channels_, 1);
    EXPECT_TRUE(std::all_of(frame.data_, frame.data_ + frame.samples_per_channel_,
                            [](int16_t s) { return s == 0; }));
    JitterAndLostStatistics jitter;
    AudioConcealmeantStatistics concealment;
    module.GetStatistics(jitter, concealment);
    EXPECT_EQ(concealment.normal_ms + concealment.concealed_ms, 0u);
  }
}

TEST(AudioDecodingModuleTest, RefusesNegativeLengths) {
  AudioDecodingModuleImpl module(3);
  const uint8_t byte = 0;
  WebRtcRTPHeader header;
  EXPECT_EQ(module.IncomingPacket(&byte, -1, header, 0), -1);
  EXPECT_EQ(module.IncomingPacket(&byte, 0, header, 0), -1);
  EXPECT_EQ(module.SetDecoderOption(1, 2), 0);
}

} // namespace
} // namespace webrtc
