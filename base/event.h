// A waitable event with set, reset and a timed wait, for any number of threads. An auto-reset
// event lets one waiter through per Set; a manual-reset one stays set until Reset.
#ifndef BASE_EVENT_H_
#define BASE_EVENT_H_

#include <condition_variable>
#include <mutex>

namespace talk_base {

class Event {
public:
  static constexpr int kForever = -1;

  Event(bool manual_reset, bool initially_signaled);
  Event(const Event &) = delete;
  Event &operator=(const Event &) = delete;

  void Set();
  void Reset();
  // True when the event was set within `milliseconds` (kForever: without limit). Waits on the
  // system's monotonic clock, not the process clock: it is the real time a caller waits.
  bool Wait(int milliseconds);

private:
  const bool manual_reset_;
  std::mutex mutex_;
  std::condition_variable condition_;
  bool signaled_;
};

} // namespace talk_base

#endif // BASE_EVENT_H_
