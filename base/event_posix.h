// The Linux event behind webrtc::EventWrapper; its timer runs on a thread of its own.
#ifndef BASE_EVENT_POSIX_H_
#define BASE_EVENT_POSIX_H_

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/event_wrapper.h"

namespace webrtc {

class EventPosix : public EventWrapper {
public:
  EventPosix() = default;
  ~EventPosix() override;
  EventPosix(const EventPosix &) = delete;
  EventPosix &operator=(const EventPosix &) = delete;

  bool Set() override;
  bool Reset() override;
  EventTypeWrapper Wait(uint32_t max_time_ms) override;
  bool StartTimer(bool periodic, uint32_t time_ms) override;
  bool StopTimer() override;

private:
  // Releases one waiting thread, if any; leaves the event unset otherwise.
  void Pulse();
  void RunTimer(bool periodic, std::chrono::milliseconds period);
  // Called with timer_control_mutex_ held.
  void StopTimerThread();

  std::mutex mutex_;
  std::condition_variable signaled_changed_;
  bool signaled_ = false;
  // Set by the destructor, which then waits until every waiter has left Wait.
  bool closed_ = false;
  int waiters_ = 0;
  std::condition_variable waiters_left_;

  // Serialises StartTimer and StopTimer; the timer thread never takes it.
  std::mutex timer_control_mutex_;
  // Guards timer_stop_, which the timer thread waits on.
  std::mutex timer_mutex_;
  std::condition_variable timer_stop_requested_;
  bool timer_stop_ = false;
  std::thread timer_thread_;
};

} // namespace webrtc

#endif // BASE_EVENT_POSIX_H_
