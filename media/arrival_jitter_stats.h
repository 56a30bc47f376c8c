// How much the packets of one received RTP stream wander in arrival time against their RTP
// timestamps (90 kHz units), and how many are lost, duplicated, late or out of order, kept as a
// JitterAndLostStatistics report. Not locked: each owner calls it under its own lock.
#ifndef MEDIA_ARRIVAL_JITTER_STATS_H_
#define MEDIA_ARRIVAL_JITTER_STATS_H_

#include <cstdint>

#include "media/receive_statistics.h"
#include "media/rtp_timestamp_unwrapper.h"

namespace webrtc {

class ArrivalJitterStats {
public:
  static constexpr int kMaxWindow = 64;
  static constexpr int kSequenceMapSize = 512;

  // Clears everything, the report included; `window` packets (1..64) make one spread window.
  void Reset(int window);
  // One packet: arrival in ms, RTP timestamp in 90 kHz units, 16-bit sequence number or -1
  // when the owner has none.
  void Update(uint32_t arrival_ms, uint32_t timestamp_90khz, int sequence_number);
  // Forgets the stream's sequence and timestamp history, for a new stream; the report stays.
  void ClearHistory();

  const JitterAndLostStatistics &report() const { return report_; }
  // Of the last closed window: its smallest transit, and its largest with that subtracted.
  // A transit may be any value, 0 as well: has_window says whether a window has closed.
  bool has_window() const { return has_window_; }
  int32_t window_minimum() const { return window_minimum_; }
  int32_t window_largest() const { return window_largest_; }

private:
  // Running mean, deviation, skewness, kurtosis and lag-one autocorrelation of a series.
  struct MomentAccumulator {
    int32_t count = 0;
    double m2 = 0;
    double m3 = 0;
    double m4 = 0;
    double mean = 0;
    double variance = 0;
    int32_t previous_sample = 0;
    double squared_deviation = 0;
    double covariance = 0;

    void Add(int32_t sample, JitterMoments &report);
  };

  void CloseWindow();
  void UpdateSequence(int sequence_number);
  void ClearSequenceMap();
  bool IsMissing(int sequence_number) const;
  void SetMissing(int sequence_number, bool missing);

  RtpTimestampUnwrapper timestamps_; // the transit holds across the timestamp's wrap
  int32_t transit_[kMaxWindow] = {};
  int32_t history_count_ = 0;
  int32_t window_ = kMaxWindow;
  uint8_t missing_[kSequenceMapSize] = {};
  bool in_loss_run_ = false;
  // False until the first sequence number after a reset or a cleared history, which starts
  // the map instead of marking everything before it as missing.
  bool has_highest_ = false;
  int32_t highest_sequence_ = 0;
  double running_mean_ = 0;
  MomentAccumulator all_samples_;
  MomentAccumulator above_mean_;
  JitterAndLostStatistics report_;
  int32_t window_mean_ = 0;
  int32_t window_largest_ = 0;
  int32_t window_minimum_ = 0;
  bool has_window_ = false;
};

} // namespace webrtc

#endif // MEDIA_ARRIVAL_JITTER_STATS_H_
