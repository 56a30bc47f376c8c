#include "base/platform_thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace talk_base {
namespace {

// The kernel keeps 15 bytes of a thread name and its terminator.
constexpr size_t kSystemThreadNameLength = 15;
constexpr int kLowestNice = 19;
constexpr int kHighestNice = -20;

thread_local std::string g_current_thread_name;

// Nice value for a priority, relative to the nice value the process started with. Idle threads
// get the lowest priority there is.
int NiceForPriority(int priority) {
  static const int process_nice = getpriority(PRIO_PROCESS, getpid());
  int offset = 0;
  switch (priority) {
  case kThreadPriorityIdle:
    return kLowestNice;
  case kThreadPriorityBelowNormal:
    offset = 4;
    break;
  case kThreadPriorityAboveNormal:
    offset = -4;
    break;
  case kThreadPriorityHighest:
    offset = -8;
    break;
  case kThreadPriorityTimeCritical:
    offset = -15;
    break;
  default:
    break;
  }
  return std::clamp(process_nice + offset, kHighestNice, kLowestNice);
}

// The highest priority (lowest nice value) that RLIMIT_NICE lets an unprivileged process set.
int LowestNiceAllowed() {
  rlimit limit;
  if (getrlimit(RLIMIT_NICE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return kHighestNice;
  return std::clamp(20 - static_cast<int>(limit.rlim_cur), kHighestNice, kLowestNice);
}

bool SetNice(pid_t thread_id, int nice) {
  return setpriority(PRIO_PROCESS, static_cast<id_t>(thread_id), nice) == 0;
}

} // namespace

bool IsThreadPriority(int value) {
  return value >= kThreadPriorityIdle && value <= kThreadPriorityTimeCritical;
}

void SetCurrentThreadName(const std::string &name) {
  g_current_thread_name = name;
  size_t length = std::min(name.size(), kSystemThreadNameLength);
  // Never cut a UTF-8 sequence in two.
  while (length > 0 && length < name.size() && (name[length] & 0xC0) == 0x80)
    --length;
  pthread_setname_np(pthread_self(), name.substr(0, length).c_str());
}

const std::string &CurrentThreadName() { return g_current_thread_name; }

pid_t CurrentThreadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

bool ApplyThreadPriority(pid_t thread_id, int priority) {
  const int wanted = NiceForPriority(priority);
  if (SetNice(thread_id, wanted))
    return true;
  if (errno != EPERM && errno != EACCES)
    return false;
  // Not allowed that high: go as high as the limit allows, or stay where the thread is.
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, static_cast<id_t>(thread_id));
  if (errno != 0)
    return false;
  const int nearest = std::max(wanted, LowestNiceAllowed());
  if (nearest < current)
    SetNice(thread_id, nearest);
  return true;
}

} // namespace talk_base
