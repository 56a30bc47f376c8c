// The leveller of the spectral voice path: follows the speech level and noise floor of each hop's
// spectrum and scales the spectrum by an automatic gain of up to +10 dB, gated by how likely
// speech is present. Owned by one effect state on the capture (or recording) thread.
#ifndef AUDIO_PROCESSING_SPECTRAL_LEVELLER_H_
#define AUDIO_PROCESSING_SPECTRAL_LEVELLER_H_

#include <complex>

#include "audio/processing/spectral_transform.h"

namespace webrtc {

class SpectralLeveller {
public:
  explicit SpectralLeveller(int sample_rate_hz = 16000);

  int sample_rate_hz() const { return sample_rate_hz_; }
  // `peak` is the largest magnitude among the hop's raw samples.
  void Analyze(const std::complex<float> *spectrum, int peak);
  void Apply(std::complex<float> *spectrum) const;

private:
  static constexpr int kBins = SpectralTransform::kBins;

  void TrackTonality(const std::complex<float> *spectrum);
  void TrackNoiseFloor(const std::complex<float> *spectrum);
  void TrackPresence(int peak);
  float PeakGain() const;

  int sample_rate_hz_;
  bool first_hop_ = true;
  float smoothed_[kBins] = {};
  float floor_[kBins];
  float minimum_[kBins];
  float next_minimum_[kBins];
  int minimum_period_ = 16;
  int minimum_countdown_ = 0;
  std::complex<float> cross_spectrum_[kBins] = {};
  float power_average_[kBins] = {};
  std::complex<float> previous_[kBins] = {};
  float tonality_ = 0;
  int tonality_countdown_ = 0;
  float tonal_peak_ = 1;
  float peak_ = 1;
  float presence_ = 1;
  float largest_difference_ = 0;
  float limit_ = 0;
  int previous_peak_ = 0;
};

} // namespace webrtc

#endif // AUDIO_PROCESSING_SPECTRAL_LEVELLER_H_
