// Measurements a module keeps about the path from its peer, for the call statistics only: the
// queueing delay of each received packet (arrival drift against its RTP timestamp), a bank of
// simulated bottleneck links that finds the rate best explaining that delay, how long the stream
// looked bottleneck-limited and at what rate, and the sent and received rates sampled once a
// second. The module's thread only.
#ifndef RTP_RTCP_RECEIVE_SIDE_STATISTICS_H_
#define RTP_RTCP_RECEIVE_SIDE_STATISTICS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rtp_rtcp/rtp_rtcp.h"

namespace webrtc {

struct DelayTracker {
  static constexpr int kHistory = 32;
  int32_t clock_hz = 90000;
  bool started = false;
  uint32_t reference_timestamp = 0;
  int32_t reference_arrival = 0;
  int32_t last_step_ms = 0;
  int32_t smallest_deviation = INT32_MAX; // INT32_MAX: cleared
  int32_t history[kHistory] = {};
  int64_t downward_steps = 0;
  int64_t upward_drift = 0;
  int64_t rebaselines = 0;
};

void DelayTracker_Reset(DelayTracker *tracker, int32_t clock_hz);
// The packet's expected arrival time in ms.
int32_t DelayTracker_Update(DelayTracker *tracker, uint32_t timestamp, int32_t arrival_ms);

struct BottleneckResult {
  int32_t rate_kbps = 0;
  float ratio = 0; // how often the best cell's queue was not empty, 0..1
  int32_t peak_queue_bytes = 0;
  int32_t peak_queue_ms = 0;
  float mean_residual = 0;
};

struct BottleneckBank;

// `cells` (at least 3) links of 0 .. cells - 1 kbit/s.
BottleneckBank *BottleneckBank_Create(int cells);
void BottleneckBank_Free(BottleneckBank *bank);
void BottleneckBank_Update(BottleneckBank *bank, int32_t packet_bytes, int32_t arrival_ms,
                           int32_t expected_ms, BottleneckResult *result);

struct BwAccumulator {
  bool started = false;
  uint32_t last_update_ms = 0;
  uint32_t limited_ms = 0;
  uint32_t other_ms = 0;
  // Sums of value x ms, wide enough for a long call.
  uint64_t rate_sum = 0;
  uint64_t queue_ms_sum = 0;
  uint64_t queue_bytes_sum = 0;
  bool have_minimum = false;
  int32_t minimum_rate = 0;
  int32_t maximum_rate = 0;
  int32_t maximum_queue_ms = 0;
  int32_t maximum_queue_bytes = 0;
};

// The nine estimator figures, in the report's order.
struct BwAccumulatorReport {
  int32_t limited_ms = 0;
  int32_t other_ms = 0;
  int32_t mean_rate = 0;
  int32_t minimum_rate = 0;
  int32_t maximum_rate = 0;
  int32_t mean_queue_ms = 0;
  int32_t mean_queue_bytes = 0;
  int32_t maximum_queue_ms = 0;
  int32_t maximum_queue_bytes = 0;
};

void BwAccumulator_Add(BwAccumulator *accumulator, int32_t rate, bool limited, uint32_t now_ms,
                       int32_t queue_bytes, int32_t queue_ms);
// Reports and clears.
void BwAccumulator_Report(BwAccumulator *accumulator, BwAccumulatorReport *out);

struct RateSampler {
  static constexpr size_t kMaxSamples = 10000;
  uint32_t window_start_ms = 0;
  uint32_t window_bytes = 0;
  std::vector<int32_t> samples; // kbit/s, one per second
};

void RateSampler_Add(RateSampler *sampler, uint32_t bytes, uint32_t now_ms);
// Reports and clears.
void RateSampler_Report(RateSampler *sampler, RateSummary *out);

} // namespace webrtc

#endif // RTP_RTCP_RECEIVE_SIDE_STATISTICS_H_
