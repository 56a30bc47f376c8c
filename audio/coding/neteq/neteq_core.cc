/*
 * Answers each play-out request with one packet or a miss. A request looks at the oldest packet of
 * the current stream, follows a change of SSRC, works out the packet's delay, target and span, and
 * discards it if late; otherwise it is handed out or held back. Consecutive misses run a clock
 * that the hold-back and underrun rules read. A handed-out record stays in the store, so the
 * caller must release it before the next request.
 */
#include "audio/coding/neteq/neteq_core.h"

#include <algorithm>

using webrtc::neteq::OldestPacket;
using webrtc::neteq::SamplesToMs;
using webrtc::neteq::SequenceDifference;

namespace {

constexpr int32_t kMaxTrackedIntervalMs = 1000;
constexpr int32_t kRequestsPerWindow = 100;
constexpr int32_t kMaxTargetMs = 1000;
constexpr int32_t kSmallPayloadBytes = 12;
constexpr int32_t kMaxPacketDurationMs = 50;
constexpr int32_t kSmallPacketGapMs = 100;
// Older packets than this are late arrivals of the stream being played and are discarded.
constexpr int32_t kLateWindow = 512;
// Buffered spans from which the hold-back rules give way.
constexpr int32_t kHoldSpanLimitMs = 1000;
constexpr int32_t kResumeSpanMs = 500;
constexpr int32_t kResumeAfterMissMs = 2000;
constexpr int32_t kUnderrunAfterMs = 500;
constexpr int32_t kSmoothingDeadBandMs = 50;
constexpr int32_t kSmoothingStepMs = 200;
// Concealing this long is a burst or an outage rather than jitter or a lost packet or two.
constexpr int32_t kLongConcealmentMs = 200;

int32_t Saturate(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

int32_t ElapsedMs(uint32_t now, uint32_t then) { return static_cast<int32_t>(now - then); }

// What the core knows about the packet under examination.
struct PacketFigures {
  int32_t sequence_gap = 0; // against the expected sequence number
  int32_t target_ms = 0;    // C
  int32_t delay_ms = 0;     // F
  int32_t span_ms = 0;      // U
  bool small = false;
};

// The request that takes the count past 100 closes the window; its interval counts in the old
// maximum and also seeds the new window.
void TrackRequestInterval(NetEqCore &core, uint32_t now_ms) {
  const int32_t interval = ElapsedMs(now_ms, core.previous_request_ms);
  core.previous_request_ms = now_ms;
  core.window_max_interval_ms = std::max(core.window_max_interval_ms, interval);
  core.window_min_interval_ms = std::min(core.window_min_interval_ms, interval);
  if (++core.request_count > kRequestsPerWindow) {
    core.previous_window_max_interval_ms = core.window_max_interval_ms;
    core.window_max_interval_ms = interval;
    core.window_min_interval_ms = interval;
    core.request_count = 0;
  }
  if (core.window_max_interval_ms > kMaxTrackedIntervalMs)
    core.window_max_interval_ms = 0;
}

int32_t IntervalJitter(const NetEqCore &core) {
  return Saturate(
      int64_t{std::max(core.window_max_interval_ms, core.previous_window_max_interval_ms)} -
      core.window_min_interval_ms);
}

// The first packet alone sets the arrival reference. A new SSRC restarts the sequence and
// timestamp references, so its first packet has a gap of 0, and clears the misses counted for the
// old stream.
void FollowStream(NetEqCore &core, const NetEqPacket &packet) {
  if (!core.initialised)
    core.jitter.SetReferenceArrival(packet.arrival_ms);
  if (!core.initialised || packet.ssrc != core.playout_ssrc) {
    core.playout_ssrc = packet.ssrc;
    core.expected_sequence = packet.sequence_number;
    core.jitter.SetReferenceTimestamp(packet.timestamp);
    core.miss_count = 0;
    core.initialised = true;
  }
}

PacketFigures Examine(NetEqCore &core, const NetEqPacket &packet, uint32_t timestamp_span,
                      int min_delay_ms, int max_delay_ms, int margin_ms, uint32_t now_ms) {
  PacketFigures figures;
  figures.sequence_gap = SequenceDifference(packet.sequence_number, core.expected_sequence);

  // 17 / 8192 converts 1/512 ms to milliseconds and adds a sixteenth: 51200 (100 ms) becomes 106,
  // and a margin of 20 makes 131. The upper limits are applied last, so they win over a larger
  // minimum.
  const int64_t target = int64_t{margin_ms} + 5 + ((int64_t{core.jitter.target_q9()} * 17) >> 13);
  figures.target_ms = Saturate(
      std::min<int64_t>({std::max<int64_t>(target, min_delay_ms), max_delay_ms, kMaxTargetMs}));

  const int clock = packet.clock_rate_hz;
  const bool has_clock = clock / 1000 > 0;
  int64_t lateness = 0;
  if (has_clock) {
    // Time elapsed less media time, each from its reference, plus the relative delay: 200 ms
    // elapsed, 800 samples at 8 kHz (100 ms) and a relative delay of 30 ms make 130 ms.
    lateness =
        int64_t{core.jitter.relative_delay_ms()} +
        ElapsedMs(now_ms, core.jitter.reference_arrival_ms()) -
        SamplesToMs(static_cast<int32_t>(packet.timestamp - core.jitter.reference_timestamp()),
                    clock);
  }

  figures.small = packet.payload_length < kSmallPayloadBytes || clock < 0;
  const auto after_last = static_cast<int32_t>(packet.timestamp - core.last_played_timestamp);
  // Only the directly following packet shows one packet's duration. A step of 1600 samples at 8
  // kHz is 200 ms: the duration is capped at 50 and the packet counts as small whatever its
  // payload.
  if (figures.sequence_gap == 0 && has_clock && after_last > 0) {
    const int32_t gap_ms = SamplesToMs(after_last, clock);
    core.packet_duration_ms = std::min(gap_ms, kMaxPacketDurationMs);
    if (gap_ms > kSmallPacketGapMs)
      figures.small = true;
  }

  figures.delay_ms =
      Saturate(std::max<int64_t>({lateness, ElapsedMs(now_ms, packet.arrival_ms), 0}));
  if (has_clock && timestamp_span > 0)
    figures.span_ms = static_cast<int32_t>(timestamp_span / static_cast<uint32_t>(clock / 1000));

  const int64_t tolerance = int64_t{figures.target_ms} / 8 + IntervalJitter(core) + margin_ms;
  core.playout.Update(figures.delay_ms, figures.target_ms, Saturate(tolerance),
                      Saturate(int64_t{figures.span_ms} - min_delay_ms));
  return figures;
}

// Returns true to keep the packet stored. The order of the tests is their priority: waiting after
// an underrun comes before the span and ring limits, and these before the target delay.
bool HoldBack(NetEqCore &core, const PacketFigures &figures, bool take_early, int min_delay_ms,
              uint32_t now_ms) {
  const int32_t since_first_miss = ElapsedMs(now_ms, core.first_miss_ms);
  if (core.underrun == NetEqUnderrun::kPacketsWaiting) {
    if (since_first_miss >= kResumeAfterMissMs || figures.span_ms >= kResumeSpanMs ||
        figures.small) {
      core.underrun = NetEqUnderrun::kNone;
      return false;
    }
    return true;
  }
  const bool ring_crowded =
      int64_t{core.store.used_words()} * 4 >= int64_t{core.store.capacity_words()} * 3;
  if (figures.span_ms >= kHoldSpanLimitMs || ring_crowded)
    return false;
  if (!take_early && figures.delay_ms < figures.target_ms)
    return true;
  if (!core.playing && figures.delay_ms < min_delay_ms)
    return true;
  if (figures.small)
    return false;
  if (core.miss_count == 0)
    return figures.sequence_gap != 0; // wait one request for the missing packet
  if (since_first_miss >= kResumeAfterMissMs)
    return false;
  // After misses: wait while the missing packets may still come, and rebuild some buffer after
  // a long gap before resuming.
  const int64_t gap_ms = int64_t{figures.sequence_gap} * core.packet_duration_ms;
  // One missing 20 ms packet makes a gap of 20 ms: a request 10 ms after the first miss still
  // waits, one at 20 ms does not. The second test covers longer misses: a gap of 40 and a span of
  // 20 give 880, so packets are held from 126 ms on until more is buffered or 2000 ms have passed.
  return gap_ms > since_first_miss ||
         (since_first_miss > 50 &&
          8 * (gap_ms + figures.span_ms) + 400 < 7 * int64_t{since_first_miss});
}

void RecordMiss(NetEqCore &core, uint32_t now_ms) {
  if (core.miss_count == 0)
    core.first_miss_ms = now_ms;
  ++core.miss_count;
  // The cause is chosen once, more than 500 ms after the first miss, and stands until a packet is
  // let go. An empty store and a lone packet both have span 0, so neither gives kPacketsWaiting.
  if (core.underrun == NetEqUnderrun::kNone &&
      ElapsedMs(now_ms, core.first_miss_ms) > kUnderrunAfterMs) {
    core.playing = false;
    if (core.last_packet_small)
      core.underrun = NetEqUnderrun::kAfterSmallPacket;
    else if (core.last_span_ms > 0)
      core.underrun = NetEqUnderrun::kPacketsWaiting;
    else
      core.underrun = NetEqUnderrun::kEmpty;
  }
}

void HandOut(NetEqCore &core, const NetEqPacket &packet, const PacketFigures &figures,
             uint32_t now_ms) {
  core.jitter.Update(packet.arrival_ms, packet.timestamp, packet.clock_rate_hz, now_ms);
  // Differences up to 50 ms are ignored and larger ones followed by at most 200 ms a packet: from
  // 0, a delay of 300 gives 200, then 300.
  const int64_t off_by = int64_t{figures.delay_ms} - core.smoothed_delay_ms;
  if (off_by > kSmoothingDeadBandMs || off_by < -kSmoothingDeadBandMs)
    core.smoothed_delay_ms +=
        static_cast<int32_t>(std::clamp<int64_t>(off_by, -kSmoothingStepMs, kSmoothingStepMs));
  core.last_played_timestamp = packet.timestamp;
  core.last_packet_small = figures.small;
  core.playing = true;
  // Must come before the miss count is cleared: first_miss_ms is meaningful only while misses are
  // counted.
  if (core.has_played && core.miss_count > 0 &&
      ElapsedMs(now_ms, core.first_miss_ms) >= kLongConcealmentMs)
    core.playout.ReturnToTarget();
  core.has_played = true;
  core.miss_count = 0;
  core.underrun = NetEqUnderrun::kNone;
  core.expected_sequence = (packet.sequence_number + 1) & 0xFFFF;
}

} // namespace

NetEqCore *NetEqCore_Create(int store_bytes) { return new NetEqCore(store_bytes); }

void NetEqCore_Free(NetEqCore *core) { delete core; }

int NetEqCore_Insert(NetEqCore *core, const uint8_t *data, int length, uint32_t ssrc,
                     int payload_type, int sequence_number, uint32_t arrival_ms, uint32_t timestamp,
                     int clock_rate_hz) {
  return core->store.Insert(data, length, ssrc, payload_type, sequence_number, arrival_ms,
                            timestamp, clock_rate_hz)
             ? 1
             : 0;
}

const NetEqPacket *NetEqCore_GetPacket(NetEqCore *core, bool take_early, int min_delay_ms,
                                       int max_delay_ms, int margin_ms, uint32_t now_ms,
                                       int *smoothed_delay_ms) {
  TrackRequestInterval(*core, now_ms);
  // Without this, RecordMiss would judge an empty store by the previous request's span.
  core->last_span_ms = 0;
  const NetEqPacket *chosen = nullptr;
  for (;;) {
    const OldestPacket oldest = core->store.PeekOldest();
    if (oldest.packet == nullptr)
      break;
    const NetEqPacket &packet = *oldest.packet;
    FollowStream(*core, packet);
    const PacketFigures figures = Examine(*core, packet, oldest.timestamp_span, min_delay_ms,
                                          max_delay_ms, margin_ms, now_ms);
    core->last_span_ms = figures.span_ms;
    core->last_target_ms = figures.target_ms;
    // Packets 1 to 512 behind are dropped but still feed the jitter estimate, and Release comes
    // last because it may give up their memory. Anything further behind is taken as a jump and
    // goes to HoldBack.
    if (figures.sequence_gap >= -kLateWindow && figures.sequence_gap < 0) {
      core->jitter.Update(packet.arrival_ms, packet.timestamp, packet.clock_rate_hz, now_ms);
      core->store.Release(&packet);
      continue;
    }
    if (!HoldBack(*core, figures, take_early, min_delay_ms, now_ms)) {
      HandOut(*core, packet, figures, now_ms);
      chosen = &packet;
    }
    break;
  }
  if (chosen == nullptr)
    RecordMiss(*core, now_ms);
  if (smoothed_delay_ms != nullptr)
    *smoothed_delay_ms = core->smoothed_delay_ms;
  return chosen;
}

// Accepts null, the answer to a missed request.
void NetEqCore_ReleasePacket(NetEqCore *core, const NetEqPacket *packet) {
  if (packet != nullptr)
    core->store.Release(packet);
}
