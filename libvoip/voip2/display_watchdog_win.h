// The display watchdog over the system's thread execution state; asks the system only when the
// wanted state changes. "voip.w" only.
#ifndef LIBVOIP_VOIP2_DISPLAY_WATCHDOG_WIN_H_
#define LIBVOIP_VOIP2_DISPLAY_WATCHDOG_WIN_H_

#include "base/thread_checker.h"
#include "libvoip/voip2/display_watchdog.h"

namespace voip2 {

class DisplayWatchdogWin : public DisplayWatchdog {
public:
  void SetActive(bool active) override;

private:
  bool active_ = false;
  // The execution state belongs to the calling thread, so a call from another would set another's.
  talk_base::ThreadChecker thread_checker_{"DisplayWatchdogWin"};
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_DISPLAY_WATCHDOG_WIN_H_
