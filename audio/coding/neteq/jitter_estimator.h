// The network-jitter estimate of the audio jitter buffer: a relative delay from arrival times
// against RTP timestamps, its slowly decaying peak, and the target delay derived from it
// (1/512 ms units). Fed with every packet played or discarded as late, on the playout thread.
#ifndef AUDIO_CODING_NETEQ_JITTER_ESTIMATOR_H_
#define AUDIO_CODING_NETEQ_JITTER_ESTIMATOR_H_

#include <cstdint>

namespace webrtc::neteq {

class JitterEstimator {
public:
  // Target delays in 1/512 ms.
  static constexpr int32_t kQ9PerMs = 512;

  // One packet taken from the store at `now_ms`; a negative clock is ignored.
  void Update(uint32_t arrival_ms, uint32_t timestamp, int clock_rate_hz, uint32_t now_ms);

  // The packet against which the next ones are measured.
  void SetReferenceArrival(uint32_t arrival_ms) { reference_arrival_ms_ = arrival_ms; }
  void SetReferenceTimestamp(uint32_t timestamp) { reference_timestamp_ = timestamp; }
  uint32_t reference_arrival_ms() const { return reference_arrival_ms_; }
  uint32_t reference_timestamp() const { return reference_timestamp_; }

  int32_t relative_delay_ms() const { return relative_delay_; }
  int32_t target_q9() const { return target_; }
  int32_t peak_q9() const { return peak_; }

private:
  void Rebaseline();
  void UpdateTarget(uint32_t now_ms);

  uint32_t reference_arrival_ms_ = 0;
  uint32_t reference_timestamp_ = 0;
  int32_t relative_delay_ = 0; // D
  int32_t delay_sum_ = 0;      // S: grows while D stays above its baseline
  int32_t minimum_delay_ = INT32_MAX;
  int32_t slow_delay_ = 0;         // R: follows D by 1 ms a packet
  int32_t reset_threshold_ = 0;    // M
  int32_t peak_ = 0;               // P
  int32_t candidate_ = 0;          // T0
  int32_t candidate_at_decay_ = 0; // A
  int32_t target_ = 0;             // W
  uint32_t last_decay_ms_ = 0;
};

// Milliseconds of `samples` at `clock_rate_hz` (whole kHz); 0 below 1 kHz.
int32_t SamplesToMs(int32_t samples, int clock_rate_hz);

} // namespace webrtc::neteq

#endif // AUDIO_CODING_NETEQ_JITTER_ESTIMATOR_H_
