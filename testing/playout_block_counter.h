// Counts the blocks a voice engine's media hook is handed (the mixed playout, say), so that a
// test can feed packets as fast as the device plays. Process runs on the engine's threads, the
// waits on the test thread.
#ifndef TESTING_PLAYOUT_BLOCK_COUNTER_H_
#define TESTING_PLAYOUT_BLOCK_COUNTER_H_

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "audio/voice_engine/voe_media_process.h"

namespace webrtc {
namespace test {

class PlayoutBlockCounter : public VoEMediaProcess {
public:
  void Process(int, int, int16_t *, int, int, bool) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++blocks_;
    changed_.notify_all();
  }
  // Until `count` blocks in all (20 s at most).
  bool WaitForBlocks(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return blocks_ >= count; });
  }
  // Until `count` blocks more than so far (20 s at most).
  bool WaitForMoreBlocks(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    const int target = blocks_ + count;
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return blocks_ >= target; });
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int blocks_ = 0;
};

} // namespace test
} // namespace webrtc

#endif // TESTING_PLAYOUT_BLOCK_COUNTER_H_
