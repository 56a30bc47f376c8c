// Multimedia thread scheduling, reached as on the target system through a library loaded at run
// time ("Avrt.dll") and its three entry points. On Linux the library is always there; joining a
// task names it for the thread and asks the scheduler for what the process may have. Any thread.
#ifndef PLATFORM_CORE_AUDIO_MMCSS_H_
#define PLATFORM_CORE_AUDIO_MMCSS_H_

#include <cstdint>

struct LoadedModule;
using HMODULE = LoadedModule *;
using FARPROC = void (*)();

enum AVRT_PRIORITY {
  AVRT_PRIORITY_LOW = -1,
  AVRT_PRIORITY_NORMAL = 0,
  AVRT_PRIORITY_HIGH = 1,
  AVRT_PRIORITY_CRITICAL = 2
};

// Null for a library the layer does not have.
HMODULE LoadLibraryA(const char *name);
void FreeLibrary(HMODULE module);
// Null for an entry point the library does not have.
FARPROC GetProcAddress(HMODULE module, const char *name);
uint32_t GetLastError();

using AvSetMmThreadCharacteristicsAFn = void *(*)(const char *task, uint32_t *task_index);
using AvRevertMmThreadCharacteristicsFn = bool (*)(void *task);
using AvSetMmThreadPriorityFn = bool (*)(void *task, AVRT_PRIORITY priority);

#endif // PLATFORM_CORE_AUDIO_MMCSS_H_
