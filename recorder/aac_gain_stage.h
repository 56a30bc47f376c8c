// The level stage in front of the recording's AAC encoder: a slow automatic gain on blocks of
// 32 samples that lifts quiet speech by up to 20 dB and never drives a block past 0.98 of full
// scale. Used by the writer's thread only.
#ifndef RECORDER_AAC_GAIN_STAGE_H_
#define RECORDER_AAC_GAIN_STAGE_H_

#include <cstddef>
#include <cstdint>

namespace voip2 {

class AacGainStage {
public:
  static constexpr size_t kBlock = 32;

  AacGainStage(float max_gain_db, int sample_rate_hz);
  // In place; a tail shorter than a block joins the last block.
  void Process(int16_t *samples, size_t count);
  float gain() const { return gain_; }

private:
  void ProcessBlock(int16_t *samples, size_t count);

  float max_gain_;
  // The followed peak: rises at once to a louder block, decays over about a second.
  float peak_ = 0.0f;
  float peak_decay_;
  float gain_ = 1.0f;
};

} // namespace voip2

#endif // RECORDER_AAC_GAIN_STAGE_H_
