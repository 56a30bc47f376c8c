// Kernel-style events: auto- or manual-reset, set from any thread, and a wait on several of them
// at once that answers which one was set first in list order. Any thread.
#ifndef PLATFORM_CORE_AUDIO_KERNEL_EVENT_H_
#define PLATFORM_CORE_AUDIO_KERNEL_EVENT_H_

#include <cstdint>

struct KernelEvent;
using HANDLE = KernelEvent *;

constexpr uint32_t INFINITE = 0xFFFFFFFF;
constexpr uint32_t WAIT_OBJECT_0 = 0;
constexpr uint32_t WAIT_TIMEOUT = 258;
constexpr uint32_t WAIT_FAILED = 0xFFFFFFFF;

// A new unset event; `manual_reset` keeps it set until ResetEvent.
HANDLE CreateEvent(bool manual_reset);
void CloseHandle(HANDLE event);
bool SetEvent(HANDLE event);
bool ResetEvent(HANDLE event);
// WAIT_OBJECT_0 + index of the first set event (an auto-reset one is cleared), WAIT_TIMEOUT, or
// WAIT_FAILED for a null handle or a count of 0.
uint32_t WaitForMultipleObjects(uint32_t count, const HANDLE *events, uint32_t timeout_ms);
inline uint32_t WaitForSingleObject(HANDLE event, uint32_t timeout_ms) {
  return WaitForMultipleObjects(1, &event, timeout_ms);
}

// The performance counter: a monotonic clock in ticks of the frequency below.
bool QueryPerformanceFrequency(int64_t *frequency);
bool QueryPerformanceCounter(int64_t *counter);
void Sleep(uint32_t ms);

#endif // PLATFORM_CORE_AUDIO_KERNEL_EVENT_H_
