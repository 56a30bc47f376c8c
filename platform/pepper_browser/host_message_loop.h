// A message loop of the host: timed completion callbacks run in order by the one thread that
// attached to the loop. Work may be posted from any thread.
#ifndef PLATFORM_PEPPER_BROWSER_HOST_MESSAGE_LOOP_H_
#define PLATFORM_PEPPER_BROWSER_HOST_MESSAGE_LOOP_H_

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

#include "platform/pepper/c_types.h"
#include "platform/pepper_browser/resource_table.h"

namespace pepper_browser {

class HostMessageLoop : public HostResource {
public:
  HostMessageLoop() = default;
  // Work still queued is run with an abort result, so that every callback runs once.
  ~HostMessageLoop() override;

  // The loop attached to the calling thread, if any.
  static std::shared_ptr<HostMessageLoop> Current();
  // PP_OK, or an error when the thread already has a loop or the loop has a thread.
  static int32_t AttachToCurrentThread(const std::shared_ptr<HostMessageLoop> &loop);
  // Lets go of the calling thread's loop.
  static void DetachFromCurrentThread();

  void PostWork(const PP_CompletionCallback &callback, int64_t delay_ms, int32_t result);
  // Runs work until PostQuit; PP_ERROR_WRONG_THREAD on a thread the loop is not attached to.
  int32_t Run();
  // With should_destroy the running thread lets go of the loop when Run returns.
  void PostQuit(bool should_destroy);

  PP_Resource resource_id = 0;

private:
  struct Work {
    PP_CompletionCallback callback;
    int32_t result;
  };
  using Clock = std::chrono::steady_clock;

  std::mutex lock_;
  std::condition_variable wake_;
  std::multimap<Clock::time_point, Work> work_;
  bool quit_ = false;
  bool destroy_on_quit_ = false;
  bool attached_ = false;
};

} // namespace pepper_browser

#endif // PLATFORM_PEPPER_BROWSER_HOST_MESSAGE_LOOP_H_
