// The spectral half of the voice-effect processor: for every 128-sample hop, the 513-bin
// spectrum of the last 1024 samples on a frequency grid stretched by a pitch factor (chirp-z
// analysis with phase-locked partials), and the way back to 128 samples by windowed overlap-add.
// Analysis followed by synthesis at factor 1 gives the input back at unit gain, 896 samples
// late. Owned by one effect state on the capture (or recording) thread; only a factor change
// rebuilds tables, nothing is allocated per hop.
#ifndef AUDIO_PROCESSING_SPECTRAL_TRANSFORM_H_
#define AUDIO_PROCESSING_SPECTRAL_TRANSFORM_H_

#include <complex>
#include <cstdint>
#include <vector>

#include "audio/processing/complex_fft.h"

namespace webrtc {

class SpectralTransform {
public:
  static constexpr int kFrameLength = 1024;
  static constexpr int kHop = 128;
  static constexpr int kBins = kFrameLength / 2 + 1;

  SpectralTransform();

  // Rebuilds the zoom tables when `factor` differs from the current one; 1 at construction.
  void SetPitchFactor(float factor);
  float pitch_factor() const { return factor_; }

  // Takes the next hop of samples; the answer holds kBins bins, valid until the next call.
  std::complex<float> *AnalyzeHop(const int16_t *hop);
  // The next kHop output samples from the (possibly changed) spectrum of the last analysis.
  const int16_t *SynthesizeHop();

private:
  static constexpr int kZoomLength = 2048;

  void StretchPhases();

  ComplexFft zoom_fft_;
  ComplexFft half_fft_;
  float factor_ = 0;
  int16_t history_[kFrameLength] = {};
  float window_[kFrameLength];
  std::vector<std::complex<float>> chirp_a_;
  std::vector<std::complex<float>> chirp_b_;
  std::vector<std::complex<float>> chirp_filter_;
  std::vector<std::complex<float>> work_;
  std::complex<float> spectrum_[kBins];
  std::complex<float> advance_[kBins];
  std::complex<float> running_phase_[kBins];
  float power_[kBins];
  int hops_since_renormalising_ = 0;
  std::vector<std::complex<float>> half_work_;
  float overlap_[kFrameLength] = {};
  int16_t output_[kHop] = {};
};

} // namespace webrtc

#endif // AUDIO_PROCESSING_SPECTRAL_TRANSFORM_H_
