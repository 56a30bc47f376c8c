// The Linux thread behind webrtc::ThreadWrapper, on pthreads. Its state is shared with the
// running thread, so that a thread Stop had to leave behind never touches a deleted object.
#ifndef BASE_THREAD_POSIX_H_
#define BASE_THREAD_POSIX_H_

#include <pthread.h>

#include <cstdint>
#include <memory>

#include "base/thread_wrapper.h"

namespace webrtc {

class ThreadPosix : public ThreadWrapper {
public:
  static constexpr uint32_t kDefaultStopTimeoutMs = 10000;
  static constexpr size_t kMaxNameLength = 63;

  ThreadPosix(ThreadRunFunction run, void *object, int priority, const char *name);
  // A thread still running goes on without this object.
  ~ThreadPosix() override;
  ThreadPosix(const ThreadPosix &) = delete;
  ThreadPosix &operator=(const ThreadPosix &) = delete;

  void SetNotAlive() override;
  bool Start(unsigned int &id) override;
  // Processor numbers from 0 to CPU_SETSIZE - 1; false for any other number, an empty list or a
  // thread that does not run.
  bool SetAffinity(const int *processor_numbers, unsigned int amount) override;
  // Linux cannot end a thread safely from outside (its locks and memory would stay taken), so
  // a run function that does not return within the stop time-out is left running, detached,
  // and Stop reports false.
  bool Stop() override;
  void WaitUntilEnded() override;
  // True when there is no thread; false otherwise, as there is no safe forced end.
  bool Terminate() override;

  // How long Stop waits for the run function to return.
  void set_stop_timeout_ms(uint32_t timeout_ms) { stop_timeout_ms_ = timeout_ms; }

private:
  struct State;
  static void *Entry(void *state);
  // Joins the system thread when it has ended, detaches it otherwise.
  void ReleaseHandle();

  std::shared_ptr<State> state_;
  pthread_t handle_{};
  bool has_handle_ = false;
  uint32_t stop_timeout_ms_ = kDefaultStopTimeoutMs;
};

} // namespace webrtc

#endif // BASE_THREAD_POSIX_H_
