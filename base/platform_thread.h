// The operating-system side of a thread: its name as a debugger shows it, its id and its
// scheduling priority. Called on the thread itself, except ApplyThreadPriority (any thread).
#ifndef BASE_PLATFORM_THREAD_H_
#define BASE_PLATFORM_THREAD_H_

#include <sys/types.h>

#include <string>

namespace talk_base {

// The priority scale of the engine's threads.
enum ThreadPriority {
  kThreadPriorityIdle = -2,
  kThreadPriorityBelowNormal = -1,
  kThreadPriorityNormal = 0,
  kThreadPriorityAboveNormal = 1,
  kThreadPriorityHighest = 2,
  kThreadPriorityTimeCritical = 3,
};

bool IsThreadPriority(int value);

// Names the calling thread: the system (and a debugger) gets the name cut to 15 bytes, the
// thread keeps the whole name for itself (CurrentThreadName).
void SetCurrentThreadName(const std::string &name);
// The name given to SetCurrentThreadName on this thread; empty before.
const std::string &CurrentThreadName();

// The system's id of the calling thread.
pid_t CurrentThreadId();

// Sets the scheduling priority of thread `thread_id` (a value of the scale) relative to the
// process. When the process may not raise it that far, the nearest priority it may set is used
// instead. Returns false only when the system refused every change (for example, the thread is
// gone).
bool ApplyThreadPriority(pid_t thread_id, int priority);

} // namespace talk_base

#endif // BASE_PLATFORM_THREAD_H_
