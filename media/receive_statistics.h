// The arrival-jitter and loss report of one received audio or video stream, as the receive
// statistics keep it and the call statistics read it, and a video decoder's timing. Plain values,
// copied out by their owners.
#ifndef MEDIA_RECEIVE_STATISTICS_H_
#define MEDIA_RECEIVE_STATISTICS_H_

#include <cstdint>

namespace webrtc {

// Mean, standard deviation, skewness, excess kurtosis and lag-one autocorrelation of a series.
struct JitterMoments {
  float mean = 0;
  float deviation = 0;
  float skewness = 0;
  float kurtosis = 0;
  float autocorrelation = 0;
};

struct JitterAndLostStatistics {
  int32_t mean_spread_ms = 0;
  int32_t largest_spread_ms = 0;
  int32_t samples = 0;
  int32_t lost_packets = 0;
  int32_t loss_runs = 0;
  int32_t duplicates_near = 0; // within 2 packets
  int32_t duplicates_far = 0;  // 3..256 packets back
  int32_t holes_filled_near = 0;
  int32_t holes_filled_far = 0;
  int32_t backward_jumps = 0;
  int32_t backward_jump_run = 0;
  int32_t old_losses = 0;
  JitterMoments all_samples;
  JitterMoments above_mean;
};

// A video channel's decoder timing.
struct VideoDecoderStatistics {
  int32_t frames_decoded = 0;
  int32_t longest_decode_ms = 0;
  int32_t decode_time_sum_ms = 0;
  int32_t longest_interval_ms = 0;
  int32_t interval_sum_ms = 0;
  int32_t previous_start_ms = 0;
  int32_t current_start_ms = 0;
  // Decoded pictures the render store dropped unshown (stale, far too late or too far ahead).
  int32_t frames_dropped = 0;
};

} // namespace webrtc

#endif // MEDIA_RECEIVE_STATISTICS_H_
