/*
 * Predicts each sample from a history of earlier input plus output, scales the prediction by the
 * gain, smooths it with five taps, then subtracts or adds it. IsacDsp_PitchFilter works on a local
 * copy of the state, moves lag and gain in five steps per sub-frame and calls Sample in time
 * order, because every sample extends the history that later ones read. The state is reset once
 * and then carried from frame to frame; in and out must be separate arrays.
 */
#include "audio/codecs/isac/pitch_filter.h"

#include <algorithm>
#include <cstring>

#include "audio/codecs/fixed_point.h"

namespace webrtc {
namespace {

using fixed_point::Sat16;

constexpr int16_t kFractionalDelay[8][9] = {
    {-367, 1090, -2706, 9945, 10596, -3318, 1626, -781, 287},
    {-325, 953, -2292, 7301, 12963, -3320, 1570, -743, 271},
    {-240, 693, -1622, 4634, 14809, -2782, 1262, -587, 212},
    {-125, 358, -817, 2144, 15982, -1668, 721, -329, 118},
    {0, 0, -1, 1, 16380, 1, -1, 0, 0},
    {118, -329, 721, -1668, 15982, 2144, -817, 358, -125},
    {212, -587, 1262, -2782, 14809, 4634, -1622, 693, -240},
    {271, -743, 1570, -3320, 12963, 7301, -2292, 953, -325},
};
constexpr int16_t kDamping[5] = {-2294, 8192, 20972, 8192, -2294};

constexpr int kSubframes = 4;
constexpr int kSegments = 5;
constexpr int kSegmentLength = 12;
// The nine taps around a lag must lie in the history written so far.
constexpr int32_t kMinLag = 7 * 128;
constexpr int32_t kMaxLag = 187 * 128;

int32_t ClampLag(int32_t lag) { return std::min(std::max(lag, kMinLag), kMaxLag); }

struct Filter {
  int16_t buffer[kIsacPitchHistory + kIsacPitchFrame + kIsacPitchLookahead];
  int16_t damping[5];
  int sign; // +1 takes the prediction out, -1 puts it back

  // One sample at frame position m with a running lag (Q7) and gain (Q12).
  void Sample(const int16_t *in, int16_t *out, int m, int32_t lag, int64_t gain) {
    // d is the lag rounded to whole samples and phase the remainder in eighths: lag 6336 (49.5
    // samples) gives d = 50, then 64 >> 4 = 4, plus 4 is 8, which wraps to row 0.
    const int d = (lag + 64) >> 7;
    const int phase = (((128 * d - lag) >> 4) + 4) & 7; // phase 8 is phase 0
    int64_t p = 0;
    for (int j = 0; j < 9; ++j) {
      // The centre tap, j = 4, lies d - 2 samples back; the centre of the damping taps adds the
      // other two.
      p += kFractionalDelay[phase][j] * buffer[188 - d + m + j];
    }
    p = (std::min<int64_t>(std::max<int64_t>(p, -536879104), 536862719) + 8192) >> 14;
    std::memmove(damping, damping + 1, 4 * sizeof(int16_t));
    damping[4] = Sat16((gain * p + 2048) >> 12);
    int64_t q = 0;
    for (int j = 0; j < 5; ++j) {
      q += kDamping[j] * damping[j];
    }
    q = (std::min<int64_t>(std::max<int64_t>(q, -1073758208), 1073725439) + 16384) >> 15;
    out[m] = Sat16(in[m] - sign * q);
    // Input plus output is the same sum in both directions, so the post-filter rebuilds the
    // pre-filter's history. in[m] is read here after out[m] has been written.
    buffer[kIsacPitchHistory + m] = Sat16(in[m] + out[m]);
  }
};

} // namespace

void IsacDsp_ResetPitchFilter(IsacPitchFilterState *state) {
  *state = IsacPitchFilterState{};
  state->oldLag = 6400;
}

void IsacDsp_PitchFilter(const int16_t *in, int16_t *out, IsacPitchFilterState *state,
                         const int16_t lags[4], const int16_t gains[4], int16_t type) {
  if (type != kIsacPitchPreFilter && type != kIsacPitchLookaheadFilter &&
      type != kIsacPitchPostFilter) {
    return;
  }
  Filter filter;
  std::memcpy(filter.buffer, state->buffer, sizeof(state->buffer));
  std::memcpy(filter.damping, state->damping, sizeof(state->damping));
  filter.sign = type == kIsacPitchPostFilter ? -1 : 1;
  int32_t lag[kSubframes];
  int32_t gain[kSubframes];
  for (int k = 0; k < kSubframes; ++k) {
    lag[k] = ClampLag(lags[k]);
    gain[k] = type == kIsacPitchPostFilter ? (gains[k] * 21299) >> 14 : gains[k];
  }
  int32_t oldLag = ClampLag(state->oldLag);
  int32_t oldGain = state->oldGain;
  // A jump by more than half an octave starts at the new lag instead of gliding to it.
  if ((3 * lag[0]) >> 1 < oldLag || (3 * oldLag) >> 1 < lag[0]) {
    // With start and target equal, both steps of the first sub-frame are zero.
    oldLag = lag[0];
    oldGain = gain[0];
  }
  for (int k = 0; k < kSubframes; ++k) {
    // 6553 / 32768 is about a fifth, so a lag going from 6400 to 6600 steps by 40. The gain step
    // rounds down: 2000 to 2200 steps by 39 and ends at 2195, and the next sub-frame starts from
    // the exact 2200.
    const int32_t lagStep = ((lag[k] - oldLag) * 6553 + 16384) >> 15;
    const int32_t gainStep = ((gain[k] - oldGain) * 6553) >> 15;
    int32_t runningLag = oldLag;
    int32_t runningGain = oldGain;
    for (int segment = 0; segment < kSegments; ++segment) {
      runningLag = ClampLag(runningLag + lagStep);
      runningGain += gainStep;
      for (int n = 0; n < kSegmentLength; ++n) {
        const int m = (k * kSegments + segment) * kSegmentLength + n;
        filter.Sample(in, out, m, runningLag, runningGain);
      }
    }
    oldLag = lag[k];
    oldGain = gain[k];
  }
  // Saved before the lookahead samples run, so those never enter the next frame's history.
  std::memcpy(state->buffer, filter.buffer + kIsacPitchFrame, sizeof(state->buffer));
  std::memcpy(state->damping, filter.damping, sizeof(state->damping));
  state->oldLag = static_cast<int16_t>(oldLag);
  state->oldGain = Sat16(oldGain);
  if (type == kIsacPitchLookaheadFilter) {
    for (int m = kIsacPitchFrame; m < kIsacPitchFrame + kIsacPitchLookahead; ++m) {
      filter.Sample(in, out, m, oldLag, oldGain);
    }
  }
}

} // namespace webrtc
