// A test echo path: a far-end talker played out and heard back by the microphone after a fixed
// delay, attenuated and smoothed, with an optional near-end tone. Gives matching 10 ms far-end
// and captured blocks and measures echo return loss enhancement.
#ifndef AUDIO_PROCESSING_ECHO_PATH_FIXTURE_H_
#define AUDIO_PROCESSING_ECHO_PATH_FIXTURE_H_

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <vector>

#include "media/audio_frame.h"

namespace webrtc {
namespace test {

class EchoPath {
public:
  EchoPath(int rate, int echo_delay_ms, double echo_gain, double near_tone_amplitude = 0)
      : rate_(rate), echo_gain_(echo_gain), near_tone_amplitude_(near_tone_amplitude),
        delay_line_(rate / 1000 * echo_delay_ms, 0) {}

  // The next block pair; the captured block holds the echo of this and earlier far-end blocks.
  void Next(AudioFrame *far_end, AudioFrame *captured) {
    const int samples = rate_ / 100;
    far_end->UpdateFrame(0, 0, samples, rate_, 0, AudioFrame::kVadUnknown, 1);
    captured->UpdateFrame(0, 0, samples, rate_, 0, AudioFrame::kVadUnknown, 1);
    for (int i = 0; i < samples; ++i, ++time_) {
      const int16_t far = FarEndSample();
      far_end->data_[i] = far;
      delay_line_.push_back(far);
      const double heard = delay_line_.front();
      delay_line_.pop_front();
      smoothed_ = 0.7 * smoothed_ + 0.3 * heard;
      const double tone = near_tone_amplitude_ * std::sin(2 * M_PI * 440.0 * time_ / rate_);
      captured->data_[i] = static_cast<int16_t>(echo_gain_ * smoothed_ + tone);
    }
  }

  // 10 log10 of the captured energy over the processed energy.
  static double EnhancementDb(const std::vector<int16_t> &before,
                              const std::vector<int16_t> &after) {
    double in = 1, out = 1;
    for (size_t i = 0; i < before.size(); ++i) {
      in += double(before[i]) * before[i];
      out += double(after[i]) * after[i];
    }
    return 10 * std::log10(in / out);
  }

private:
  // A talker stand-in: coloured noise in bursts of 250 ms with pauses between them.
  int16_t FarEndSample() {
    seed_ = seed_ * 1664525u + 1013904223u;
    const double noise = static_cast<int32_t>(seed_ >> 16) / 32768.0 - 1.0;
    coloured_ = 0.8 * coloured_ + 0.2 * noise;
    const double envelope = std::max(0.0, std::sin(2 * M_PI * 2.0 * time_ / rate_));
    return static_cast<int16_t>(12000 * envelope * coloured_);
  }

  const int rate_;
  const double echo_gain_;
  const double near_tone_amplitude_;
  std::deque<int16_t> delay_line_;
  uint32_t seed_ = 12345;
  double coloured_ = 0;
  double smoothed_ = 0;
  int64_t time_ = 0;
};

// Five seconds of far-end talk and its echo, each block pair handed to `process(far_end,
// captured)`, which processes the captured block in place; answers the echo return loss
// enhancement over the last two seconds.
template <typename Process> double RunEchoPath(int rate, int echo_delay_ms, Process process) {
  EchoPath path(rate, echo_delay_ms, 0.5);
  std::vector<int16_t> before, after;
  for (int block = 0; block < 500; ++block) {
    AudioFrame far_end, captured;
    path.Next(&far_end, &captured);
    if (block >= 300)
      before.insert(before.end(), captured.data_, captured.data_ + rate / 100);
    process(&far_end, &captured);
    if (block >= 300)
      after.insert(after.end(), captured.data_, captured.data_ + rate / 100);
  }
  return EchoPath::EnhancementDb(before, after);
}

} // namespace test
} // namespace webrtc

#endif // AUDIO_PROCESSING_ECHO_PATH_FIXTURE_H_
