// Multimedia thread scheduling, reached as on the target system through a library loaded at run
// time ("Avrt.dll") and its three entry points. On Linux the library is always there; joining a
// task names it for the thread and asks the scheduler for what the process may have. Any thread.
#ifndef PLATFORM_CORE_AUDIO_MMCSS_H_
#define PLATFORM_CORE_AUDIO_MMCSS_H_

#include <cstdint>

#include "platform/kernel32/library_loader.h"

enum AVRT_PRIORITY {
  AVRT_PRIORITY_LOW = -1,
  AVRT_PRIORITY_NORMAL = 0,
  AVRT_PRIORITY_HIGH = 1,
  AVRT_PRIORITY_CRITICAL = 2
};

namespace core_audio {
// The "Avrt.dll" entry points; registered with the library loader by every user of this header.
FARPROC AvrtEntryPoint(const char *name);
inline const bool kAvrtRegistered = kernel32::RegisterLibrary("Avrt.dll", &AvrtEntryPoint);
} // namespace core_audio

using AvSetMmThreadCharacteristicsAFn = void *(*)(const char *task, uint32_t *task_index);
using AvRevertMmThreadCharacteristicsFn = bool (*)(void *task);
using AvSetMmThreadPriorityFn = bool (*)(void *task, AVRT_PRIORITY priority);

#endif // PLATFORM_CORE_AUDIO_MMCSS_H_
