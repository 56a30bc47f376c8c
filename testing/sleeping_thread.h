// Lets a test wait until another of its threads is blocked (in a lock, a condition or an event
// wait) without sleeping for a guessed time: the kernel's thread state says so.
#ifndef TESTING_SLEEPING_THREAD_H_
#define TESTING_SLEEPING_THREAD_H_

#include <sys/types.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "base/platform_thread.h"

namespace talk_base {

// True once thread `thread_id` of this process sleeps in the kernel; false when it did not
// within `bound`.
inline bool WaitUntilThreadSleeps(pid_t thread_id, std::chrono::milliseconds bound) {
  const std::string path = "/proc/self/task/" + std::to_string(thread_id) + "/stat";
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream stat(path);
    std::string line;
    std::getline(stat, line);
    // "tid (name) S ...": the name may hold spaces and parentheses, the state follows the last ')'.
    const size_t name_end = line.rfind(')');
    if (name_end != std::string::npos && name_end + 2 < line.size()) {
      const char state = line[name_end + 2];
      if (state == 'S' || state == 'D') {
        return true;
      }
    }
    std::this_thread::yield();
  }
  return false;
}

// A thread running `body` whose system id is known, so that the test can wait until it blocks.
// The destructor joins it.
class IdentifiedThread {
public:
  explicit IdentifiedThread(std::function<void()> body)
      : thread_([this, body] {
          id_.set_value(CurrentThreadId());
          body();
        }) {
    id_value_ = id_.get_future().get();
  }
  ~IdentifiedThread() { thread_.join(); }
  IdentifiedThread(const IdentifiedThread &) = delete;
  IdentifiedThread &operator=(const IdentifiedThread &) = delete;

  bool WaitUntilBlocked(std::chrono::milliseconds bound = std::chrono::seconds(5)) const {
    return WaitUntilThreadSleeps(id_value_, bound);
  }

private:
  std::promise<pid_t> id_;
  pid_t id_value_ = 0;
  std::thread thread_;
};

} // namespace talk_base

#endif // TESTING_SLEEPING_THREAD_H_
