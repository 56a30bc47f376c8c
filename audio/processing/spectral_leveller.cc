/*
 * Measures each hop's spectrum and peak in Analyze and turns them into one gain that Apply puts on
 * all bins. Analyze updates tonality, the decaying peaks, the noise floor and presence in that
 * order, because each step reads results of earlier ones. A near-silent hop changes nothing but
 * the previous peak, so Apply goes on using the last levels.
 */
#include "audio/processing/spectral_leveller.h"

#include <algorithm>
#include <cmath>

namespace webrtc {

namespace {

constexpr float kStartLevel = 0.03051851f;
constexpr float kSmoothing = 0.984375f;
constexpr float kSilentEnergy = 5.17433e-11f;
constexpr int kSilentPeak = 16;
constexpr float kMaximumGain = 3.1623f;   // +10 dB
constexpr float kLimitFloor = 3.1623e-5f; // -90 dB
constexpr float kPresenceFloor = 0.1f;    // -20 dB
constexpr int kHop = SpectralTransform::kHop;

} // namespace

// next_minimum_ starts at the floor's level because a zero there would win the comparison at the
// end of the first period.
SpectralLeveller::SpectralLeveller(int sample_rate_hz) : sample_rate_hz_(sample_rate_hz) {
  std::fill(std::begin(floor_), std::end(floor_), kStartLevel);
  std::fill(std::begin(minimum_), std::end(minimum_), kStartLevel);
  std::fill(std::begin(next_minimum_), std::end(next_minimum_), kStartLevel);
}

void SpectralLeveller::Analyze(const std::complex<float> *spectrum, int peak) {
  float energy = spectrum[0].real() * spectrum[0].real() +
                 spectrum[kBins - 1].real() * spectrum[kBins - 1].real();
  // The inner bins count twice, for their mirror images in a real signal's spectrum; the first and
  // last have none.
  for (int k = 1; k < kBins - 1; ++k)
    energy += 2 * std::norm(spectrum[k]);
  energy /= 1024;
  if (peak <= kSilentPeak && energy <= kSilentEnergy) {
    previous_peak_ = peak;
    return;
  }

  TrackTonality(spectrum);
  const float x = peak / 32768.0f;
  const float fs = static_cast<float>(sample_rate_hz_);
  // The tonal peak decays over about ten seconds of hops and is held while the sound is not tonal;
  // the general peak below decays over about two.
  if (tonality_ > 0.125f)
    tonal_peak_ = std::max(tonal_peak_ * (1 - kHop / (10 * fs)), x);
  peak_ = std::max(peak_ * (1 - kHop / (2 * fs)), x);

  TrackNoiseFloor(spectrum);
  TrackPresence(peak);

  const float gain = std::min(kMaximumGain, PeakGain());
  // The second term rises as the hop gets quieter: about 3.2e-5 at a peak of 32767, but about 1.04
  // at 0, which Apply cuts to 1.
  limit_ = std::max(presence_ * std::clamp(2 * presence_ - 0.5f, 1 / gain, 1.0f),
                    kLimitFloor * 32767 / (peak + 1));
  previous_peak_ = peak;
}

// Every eighth analysed hop, the first included.
void SpectralLeveller::TrackTonality(const std::complex<float> *spectrum) {
  if (tonality_countdown_-- > 0)
    return;
  tonality_countdown_ = 7;
  // At 48000 Hz this is 32.06, so bins 0 to 32 count; at 16000 Hz it is 96.19.
  const double bins_below = 769500.0 / (sample_rate_hz_ / 2);
  double coherent = 0, total = 0;
  for (int k = 0; k < kBins; ++k) {
    cross_spectrum_[k] = 0.98f * cross_spectrum_[k] + 0.02f * spectrum[k] * std::conj(previous_[k]);
    power_average_[k] = 0.98f * power_average_[k] + 0.02f * std::norm(spectrum[k]);
    previous_[k] = spectrum[k];
    if (k < bins_below) {
      coherent += std::norm(cross_spectrum_[k]);
      total += static_cast<double>(power_average_[k]) * power_average_[k];
    }
  }
  // Near 1 when the phase step between analysed hops stays constant, as in a steady tone; varying
  // steps cancel in the averaged cross spectrum and pull it towards 0.
  tonality_ = static_cast<float>(coherent / (total + 1e-12));
}

// Minimum statistics: the floor follows the smoothed magnitudes down at once and is lifted to
// twice the lowest of the last two periods' minima at the end of each period.
void SpectralLeveller::TrackNoiseFloor(const std::complex<float> *spectrum) {
  for (int k = 0; k < kBins; ++k) {
    const float magnitude = std::max(std::fabs(spectrum[k].real()), std::fabs(spectrum[k].imag()));
    smoothed_[k] =
        first_hop_ ? magnitude : (1 - kSmoothing) * magnitude + kSmoothing * smoothed_[k];
    // Closes half the gap per hop: a floor of 0.04 over a level of 0.02 goes to 0.03.
    if (smoothed_[k] < floor_[k])
      floor_[k] += 0.5f * (smoothed_[k] - floor_[k]);
  }
  first_hop_ = false;
  if (--minimum_countdown_ >= 1)
    return;
  minimum_countdown_ = minimum_period_;
  // Periods double until they reach two seconds of hops, so early estimates come quickly.
  minimum_period_ = std::min(2 * minimum_period_, 2 * sample_rate_hz_ / kHop);
  for (int k = 0; k < kBins; ++k) {
    minimum_[k] = std::min(floor_[k], next_minimum_[k]);
    next_minimum_[k] = floor_[k];
    // The small constant lifts the floor off zero, where doubling alone would leave it.
    floor_[k] = 2 * minimum_[k] + 3.051851e-5f;
  }
}

void SpectralLeveller::TrackPresence(int peak) {
  float difference = 0;
  float minimum_there = 0;
  for (int k = 1; k < kBins - 1; ++k) {
    const float above = smoothed_[k] - minimum_[k];
    if (above > difference) {
      difference = above;
      minimum_there = minimum_[k];
    }
  }
  const float low = std::max(2 * minimum_there, 1.2207404e-4f);
  const float high = std::max({4 * minimum_there, 2.4414808e-4f, 0.01f * largest_difference_});
  // high is at least twice low, so the divisor is positive. With a minimum of 0.001 the ramp runs
  // from 0.002 to 0.004, and a difference of 0.003 gives 0.5.
  float likelihood = std::clamp((difference - low) / (high - low), 0.0f, 1.0f);
  // A sudden rise counts as present at once: after a peak of 100, 209 is enough.
  if (2 * previous_peak_ + 8 < peak)
    likelihood = 1;
  // Presence rises faster than it falls: 10 percent of the way per hop at likelihood 1, 1 percent
  // at 0.
  const float keep = 0.99f - 0.09f * likelihood;
  presence_ = (1 - keep) * likelihood + keep * presence_;
  if (presence_ >= 0.995f)
    presence_ = 1;
  presence_ = std::max(presence_, kPresenceFloor);
  // Updated last, so a hop is judged against earlier ones only.
  largest_difference_ = std::max(largest_difference_, difference);
}

// Brings the larger held peak to 0.98 of full scale: a peak of 0.5 gives 1.96. The small addend
// prevents division by zero.
float SpectralLeveller::PeakGain() const { return 0.98f / (std::max(tonal_peak_, peak_) + 1e-6f); }

void SpectralLeveller::Apply(std::complex<float> *spectrum) const {
  const float gain = std::min(kMaximumGain, std::max(1.0f, PeakGain()));
  const float scale = std::min(1.0f, limit_) * gain;
  for (int k = 0; k < kBins; ++k)
    spectrum[k] *= scale;
}

} // namespace webrtc
