/*
 * Measures how loud a frame is and fades its start in or out in place. Both fades share one rising
 * table, read forwards or backwards.
 */
#include "audio/voice_engine/audio_frame_manipulator.h"

#include <algorithm>

#include "media/audio_frame.h"

namespace webrtc {

namespace {

// 80 values are 2.5 ms of mono at 32 kHz.
constexpr int kRampSize = 80;
// k / 79 rounded to four decimals.
constexpr float kRamp[kRampSize] = {
    0.0000f, 0.0127f, 0.0253f, 0.0380f, 0.0506f, 0.0633f, 0.0759f, 0.0886f, 0.1013f, 0.1139f,
    0.1266f, 0.1392f, 0.1519f, 0.1646f, 0.1772f, 0.1899f, 0.2025f, 0.2152f, 0.2278f, 0.2405f,
    0.2532f, 0.2658f, 0.2785f, 0.2911f, 0.3038f, 0.3165f, 0.3291f, 0.3418f, 0.3544f, 0.3671f,
    0.3797f, 0.3924f, 0.4051f, 0.4177f, 0.4304f, 0.4430f, 0.4557f, 0.4684f, 0.4810f, 0.4937f,
    0.5063f, 0.5190f, 0.5316f, 0.5443f, 0.5570f, 0.5696f, 0.5823f, 0.5949f, 0.6076f, 0.6203f,
    0.6329f, 0.6456f, 0.6582f, 0.6709f, 0.6835f, 0.6962f, 0.7089f, 0.7215f, 0.7342f, 0.7468f,
    0.7595f, 0.7722f, 0.7848f, 0.7975f, 0.8101f, 0.8228f, 0.8354f, 0.8481f, 0.8608f, 0.8734f,
    0.8861f, 0.8987f, 0.9114f, 0.9241f, 0.9367f, 0.9494f, 0.9620f, 0.9747f, 0.9873f, 1.0000f};

// The clamp keeps a negative or oversized count from driving the loops out of range.
int PerChannelSamples(const AudioFrame &frame) {
  return std::clamp<int>(frame.samples_per_channel_, 0, AudioFrame::kMaxDataSizeSamples);
}

} // namespace

uint64_t CalculateEnergy(const AudioFrame &frame) {
  uint64_t energy = 0;
  const int count = PerChannelSamples(frame);
  for (int i = 0; i < count; ++i) {
    // One sample's square can reach 2^30, so two of them would already overflow a 32-bit int.
    const int64_t sample = frame.data_[i];
    energy += static_cast<uint64_t>(sample * sample);
  }
  return energy;
}

// The last factor is 1, so value 79 joins the untouched value 80 without a step.
void RampIn(AudioFrame &frame) {
  for (int k = 0; k < kRampSize; ++k)
    frame.data_[k] = static_cast<int16_t>(kRamp[k] * frame.data_[k]);
}

void RampOut(AudioFrame &frame) {
  for (int k = 0; k < kRampSize; ++k)
    frame.data_[k] = static_cast<int16_t>(kRamp[kRampSize - 1 - k] * frame.data_[k]);
  // Without this the sound would return at full level right after fading to 0.
  const int count = PerChannelSamples(frame);
  for (int k = kRampSize; k < count; ++k)
    frame.data_[k] = 0;
}

} // namespace webrtc
