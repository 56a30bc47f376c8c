/*
 * Keeps a continuous state and a call count per thread; a call without ES_CONTINUOUS is counted
 * but leaves the stored state unchanged.
 */
#include "platform/power/power.h"

namespace {

thread_local EXECUTION_STATE g_state = ES_CONTINUOUS;
thread_local int g_calls = 0;

} // namespace

EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE flags) {
  ++g_calls;
  const EXECUTION_STATE previous = g_state;
  if (flags & ES_CONTINUOUS)
    g_state = flags;
  return previous;
}

namespace power_stand_in {

EXECUTION_STATE CurrentThreadState() { return g_state; }
int CallCount() { return g_calls; }

} // namespace power_stand_in
