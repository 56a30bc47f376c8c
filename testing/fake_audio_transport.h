// A voice-engine stand-in for back-end tests: it keeps every recorded block's format and drift
// and plays back what was recorded (after a short pre-roll), or a tone of its own. Called on the
// back-end's threads; tests read it through the accessors, which take the lock. Tests only.
#ifndef TESTING_FAKE_AUDIO_TRANSPORT_H_
#define TESTING_FAKE_AUDIO_TRANSPORT_H_

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "audio/device/audio_transport.h"

namespace webrtc {
namespace test {

class LoopbackTransport : public AudioTransport {
public:
  struct Block {
    uint32_t samples_per_channel;
    uint8_t channels;
    uint32_t rate;
    int32_t drift;
  };

  // Plays a tone of `tone_hz` instead of the recording when non-zero.
  explicit LoopbackTransport(double tone_hz = 0, size_t preroll_ms = 60)
      : tone_hz_(tone_hz), preroll_ms_(preroll_ms) {}

  int32_t RecordedDataIsAvailable(const void *samples, uint32_t samples_per_channel,
                                  uint8_t bytes_per_sample, uint8_t channels,
                                  uint32_t samples_per_sec, uint32_t, int32_t clock_drift, uint32_t,
                                  uint32_t &new_mic_level) override {
    std::lock_guard<std::mutex> hold(lock_);
    new_mic_level = 0;
    const int16_t *pcm = static_cast<const int16_t *>(samples);
    size_t count = size_t(samples_per_channel) * channels;
    (void)bytes_per_sample;
    // The first channel only: what is played back is mono.
    for (size_t i = 0; i < count; i += channels)
      fifo_.push_back(pcm[i]);
    recorded_.insert(recorded_.end(), pcm, pcm + count);
    blocks_.push_back({samples_per_channel, channels, samples_per_sec, clock_drift});
    changed_.notify_all();
    return 0;
  }

  int32_t NeedMorePlayData(uint32_t samples_per_channel, uint8_t, uint8_t channels,
                           uint32_t samples_per_sec, void *samples,
                           uint32_t &samples_out) override {
    std::lock_guard<std::mutex> hold(lock_);
    int16_t *out = static_cast<int16_t *>(samples);
    play_requests_.push_back({samples_per_channel, channels, samples_per_sec, 0});
    if (!started_ && fifo_.size() >= preroll_ms_ * samples_per_sec / 1000)
      started_ = true;
    for (uint32_t i = 0; i < samples_per_channel; ++i) {
      int16_t sample = 0;
      if (tone_hz_ > 0) {
        sample = int16_t(8000 * std::sin(2 * 3.14159265358979 * tone_hz_ * double(tone_frames_++) /
                                         samples_per_sec));
      } else if (started_ && !fifo_.empty()) {
        sample = fifo_.front();
        fifo_.pop_front();
      } else if (started_) {
        ++underruns_;
      }
      for (uint8_t c = 0; c < channels; ++c)
        *out++ = sample;
    }
    samples_out = samples_per_channel;
    changed_.notify_all();
    return 0;
  }

  // Waits (bounded) until `recorded` blocks were recorded and `played` asked to be played.
  bool WaitForBlocks(size_t recorded, size_t played, int timeout_ms = 10000) {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, std::chrono::milliseconds(timeout_ms), [&] {
      return blocks_.size() >= recorded && play_requests_.size() >= played;
    });
  }
  std::vector<Block> blocks() {
    std::lock_guard<std::mutex> hold(lock_);
    return blocks_;
  }
  std::vector<Block> play_requests() {
    std::lock_guard<std::mutex> hold(lock_);
    return play_requests_;
  }
  std::vector<int16_t> recorded() {
    std::lock_guard<std::mutex> hold(lock_);
    return recorded_;
  }
  size_t underruns() {
    std::lock_guard<std::mutex> hold(lock_);
    return underruns_;
  }

private:
  const double tone_hz_;
  const size_t preroll_ms_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<int16_t> fifo_;
  std::vector<int16_t> recorded_;
  std::vector<Block> blocks_;
  std::vector<Block> play_requests_;
  bool started_ = false;
  size_t underruns_ = 0;
  uint64_t tone_frames_ = 0;
};

} // namespace test
} // namespace webrtc

#endif // TESTING_FAKE_AUDIO_TRANSPORT_H_
