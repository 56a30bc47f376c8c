#include "audio/processing/spectral_transform.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace webrtc {

namespace {

constexpr int kOverlap = SpectralTransform::kFrameLength / SpectralTransform::kHop;
constexpr int kLockSpan = 10;
constexpr int kRenormalisePeriod = 1024;

std::complex<float> UnitPhasor(double angle) {
  return {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
}

} // namespace

SpectralTransform::SpectralTransform()
    : zoom_fft_(kZoomLength), half_fft_(kFrameLength / 2), chirp_a_(kFrameLength),
      chirp_b_(kFrameLength), chirp_filter_(kZoomLength), work_(kZoomLength),
      half_work_(kFrameLength / 2) {
  for (int i = 0; i < kFrameLength; ++i)
    window_[i] = static_cast<float>(std::sin((i + 0.5) * M_PI / kFrameLength));
  std::fill(std::begin(spectrum_), std::end(spectrum_), std::complex<float>());
  std::fill(std::begin(running_phase_), std::end(running_phase_), std::complex<float>(1, 0));
  std::fill(std::begin(power_), std::end(power_), 0.0f);
  SetPitchFactor(1);
}

void SpectralTransform::SetPitchFactor(float factor) {
  if (factor == factor_)
    return;
  factor_ = factor;
  const float delta =
      static_cast<float>(M_PI / kFrameLength / factor * (kZoomLength - 1) / kZoomLength);
  const float gain = std::max(1.0f, 1 / factor);
  const float output_scale = static_cast<float>(2 * std::sqrt(1.0 / kFrameLength) / kZoomLength);
  for (int i = 0; i < kFrameLength; ++i) {
    const std::complex<float> chirp = UnitPhasor(static_cast<double>(delta) * i * i);
    chirp_a_[i] = gain * chirp;
    chirp_b_[i] = output_scale * chirp;
  }
  for (int l = 0; l < kFrameLength; ++l)
    chirp_filter_[l] = UnitPhasor(-static_cast<double>(delta) * l * l);
  for (int l = kFrameLength; l < kZoomLength; ++l)
    chirp_filter_[l] = 0;
  for (int l = kZoomLength - kFrameLength; l < kZoomLength; ++l) {
    const double wrapped = kZoomLength - l;
    chirp_filter_[l] = UnitPhasor(-static_cast<double>(delta) * wrapped * wrapped);
  }
  zoom_fft_.Forward(chirp_filter_.data());
  for (int k = 0; k < kBins; ++k)
    advance_[k] = UnitPhasor(2 * M_PI / kOverlap * k * (1 / static_cast<double>(factor) - 1));
}

std::complex<float> *SpectralTransform::AnalyzeHop(const int16_t *hop) {
  std::memmove(history_, history_ + kHop, (kFrameLength - kHop) * sizeof(int16_t));
  std::memcpy(history_ + kFrameLength - kHop, hop, kHop * sizeof(int16_t));

  for (int i = 0; i < kFrameLength; ++i)
    work_[i] = chirp_a_[i] * (history_[i] * window_[i] / 32768.0f);
  std::fill(work_.begin() + kFrameLength, work_.end(), std::complex<float>());
  zoom_fft_.Forward(work_.data());
  for (int i = 0; i < kZoomLength; ++i)
    work_[i] *= chirp_filter_[i];
  zoom_fft_.Inverse(work_.data());
  for (int k = 0; k < kBins; ++k)
    spectrum_[k] = work_[k] * chirp_b_[k];

  if (std::fabs(factor_ - 1) > 1e-6f)
    StretchPhases();
  return spectrum_;
}

// Keeps each stretched partial's phase running on from hop to hop at its new frequency, with
// the bins around a spectral peak locked to the peak's phase.
void SpectralTransform::StretchPhases() {
  const double inverse_factor_less_one = 1 / static_cast<double>(factor_) - 1;
  const double first_cleared = std::floor(kBins * static_cast<double>(factor_));
  if (first_cleared < kBins)
    for (int k = static_cast<int>(first_cleared); k < kBins; ++k)
      spectrum_[k] = 0;
  for (int k = 0; k < kBins; ++k)
    power_[k] = std::norm(spectrum_[k]);

  running_phase_[0] = 0;
  running_phase_[kBins - 1] = 0;
  for (int k = 1; k < kBins - 1; ++k) {
    const float slope =
        (power_[k + 1] - power_[k - 1]) / (power_[k - 1] + power_[k] + power_[k + 1] + 1e-8f);
    const int step =
        static_cast<int>(slope * inverse_factor_less_one * (2.0 / kOverlap) * 255 + 0.5);
    const double angle = (std::abs(step) % 256) * M_PI / 255;
    const std::complex<float> correction(
        static_cast<float>(std::cos(angle)),
        static_cast<float>(step < 0 ? -std::sin(angle) : std::sin(angle)));
    running_phase_[k] *= advance_[k] * correction;
  }

  int locked_up_to = 0;
  for (int i = 1; i < kBins - 1; ++i) {
    if (!(power_[i] > power_[i - 1] && power_[i] > power_[i + 1]))
      continue;
    const int lowest = std::max({i - kLockSpan, locked_up_to + 1, 1});
    for (int j = i - 1; j >= lowest && power_[j] < power_[j + 1]; --j)
      running_phase_[j] = running_phase_[i];
    const int highest = std::min(i + kLockSpan, kBins - 2);
    locked_up_to = i;
    for (int j = i + 1; j <= highest && power_[j] < power_[j - 1]; ++j) {
      running_phase_[j] = running_phase_[i];
      locked_up_to = j;
    }
  }

  for (int k = 0; k < kBins; ++k)
    spectrum_[k] *= running_phase_[k];

  if (++hops_since_renormalising_ >= kRenormalisePeriod) {
    for (std::complex<float> &phase : running_phase_)
      phase /= std::sqrt(std::norm(phase) + 1e-12f);
    hops_since_renormalising_ = 0;
  }
}

// The inverse real transform with the kernel e^(-i·2π·n·k/N) is the usual inverse (kernel
// e^(+i·...)) of the conjugated bins, here through one complex transform of half the length.
const int16_t *SpectralTransform::SynthesizeHop() {
  constexpr int kHalf = kFrameLength / 2;
  for (int k = 0; k < kHalf; ++k) {
    const std::complex<float> low =
        k == 0 ? std::complex<float>(spectrum_[0].real(), 0) : std::conj(spectrum_[k]);
    const std::complex<float> mirrored =
        k == 0 ? std::complex<float>(spectrum_[kHalf].real(), 0) : spectrum_[kHalf - k];
    const std::complex<float> even = low + mirrored;
    const std::complex<float> odd = (low - mirrored) * UnitPhasor(2 * M_PI * k / kFrameLength);
    half_work_[k] = even + std::complex<float>(0, 1) * odd;
  }
  half_fft_.Inverse(half_work_.data());

  // Half the full Hermitian sum, 1/sqrt(N/2), the window's 1/RMS (sqrt 2) over the overlap.
  const float scale =
      static_cast<float>(0.5 / std::sqrt(kFrameLength / 2.0) * std::sqrt(2.0) / kOverlap);
  std::memmove(overlap_, overlap_ + kHop, (kFrameLength - kHop) * sizeof(float));
  std::fill(overlap_ + kFrameLength - kHop, overlap_ + kFrameLength, 0.0f);
  for (int m = 0; m < kHalf; ++m) {
    overlap_[2 * m] += half_work_[m].real() * scale * window_[2 * m];
    overlap_[2 * m + 1] += half_work_[m].imag() * scale * window_[2 * m + 1];
  }
  for (int i = 0; i < kHop; ++i) {
    const float value = std::trunc(overlap_[i] * 32768 + 0.5f);
    output_[i] = static_cast<int16_t>(std::clamp(value, -32768.0f, 32767.0f));
  }
  return output_;
}

} // namespace webrtc
