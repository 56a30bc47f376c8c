// Linux stand-in for the power-management function the engine calls to keep the display on
// during calls. A headless machine has no display to keep on: the stand-in records the state
// that each thread requested, as the system would, so that it can be inspected.
#ifndef PLATFORM_POWER_POWER_H_
#define PLATFORM_POWER_POWER_H_

#include <cstdint>

using EXECUTION_STATE = uint32_t;

constexpr EXECUTION_STATE ES_SYSTEM_REQUIRED = 0x00000001;
constexpr EXECUTION_STATE ES_DISPLAY_REQUIRED = 0x00000002;
constexpr EXECUTION_STATE ES_CONTINUOUS = 0x80000000;

// Sets the calling thread's execution state; answers the previous one. With ES_CONTINUOUS the
// state stays until the next continuous call; without it the flags are a one-off reset.
EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE flags);

namespace power_stand_in {
// The calling thread's continuous state (ES_CONTINUOUS alone when nothing is required), and
// how often the thread called SetThreadExecutionState.
EXECUTION_STATE CurrentThreadState();
int CallCount();
} // namespace power_stand_in

#endif // PLATFORM_POWER_POWER_H_
