/*
 * Turns the wanted state into a lasting per-thread display request; ES_CONTINUOUS alone withdraws
 * it again.
 */
#include "libvoip/voip2/display_watchdog_win.h"

#include "platform/power/power.h"

namespace voip2 {

void DisplayWatchdogWin::SetActive(bool active) {
  thread_checker_.Check(__func__);
  if (active == active_)
    return;
  SetThreadExecutionState(active ? ES_CONTINUOUS | ES_DISPLAY_REQUIRED : ES_CONTINUOUS);
  active_ = active;
}

} // namespace voip2
