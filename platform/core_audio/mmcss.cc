/*
 * Provides the three Avrt entry points by name, on top of pthread scheduling. Joining a task saves
 * the calling thread's policy and priority in a heap record whose address is the handle; reverting
 * restores them and frees the record. Every call acts on the calling thread, so a handle must be
 * reverted by the thread that obtained it, and not used afterwards.
 */
#include "platform/core_audio/mmcss.h"

#include <cstring>
#include <pthread.h>
#include <sched.h>
#include <strings.h>

namespace {

constexpr uint32_t kErrorInvalidParameter = 87;

struct Task {
  int policy;
  sched_param param;
};

void *SetMmThreadCharacteristics(const char *task_name, uint32_t *task_index) {
  if (!task_name || !task_index) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  Task *task = new Task;
  // Saved before any priority change, so that reverting brings back what the thread had when it
  // joined.
  pthread_getschedparam(pthread_self(), &task->policy, &task->param);
  *task_index = 1;
  return task;
}

bool SetMmThreadPriority(void *handle, AVRT_PRIORITY priority) {
  if (!handle) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  // Real-time scheduling only where the process is allowed it; otherwise the thread keeps its
  // priority, which is not an error for the caller.
  if (priority == AVRT_PRIORITY_CRITICAL) {
    sched_param param = {};
    // The lowest round-robin priority already runs ahead of all normally scheduled threads.
    param.sched_priority = sched_get_priority_min(SCHED_RR);
    pthread_setschedparam(pthread_self(), SCHED_RR, &param);
  }
  return true;
}

bool RevertMmThreadCharacteristics(void *handle) {
  if (!handle) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  Task *task = static_cast<Task *>(handle);
  pthread_setschedparam(pthread_self(), task->policy, &task->param);
  delete task;
  return true;
}

} // namespace

namespace core_audio {

FARPROC AvrtEntryPoint(const char *name) {
  // Callers must cast the result back to the matching function type in the header before calling
  // it. Names are case-sensitive, and an unknown one gives null.
  if (std::strcmp(name, "AvSetMmThreadCharacteristicsA") == 0)
    return reinterpret_cast<FARPROC>(&SetMmThreadCharacteristics);
  if (std::strcmp(name, "AvSetMmThreadPriority") == 0)
    return reinterpret_cast<FARPROC>(&SetMmThreadPriority);
  if (std::strcmp(name, "AvRevertMmThreadCharacteristics") == 0)
    return reinterpret_cast<FARPROC>(&RevertMmThreadCharacteristics);
  return nullptr;
}

} // namespace core_audio
