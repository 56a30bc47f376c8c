// Keeps the display on while call sessions exist. Called on "voip.w" only, so the execution
// state it sets is that thread's.
#ifndef LIBVOIP_VOIP2_DISPLAY_WATCHDOG_H_
#define LIBVOIP_VOIP2_DISPLAY_WATCHDOG_H_

namespace voip2 {

class DisplayWatchdog {
public:
  virtual ~DisplayWatchdog() = default;
  virtual void SetActive(bool active) = 0;
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_DISPLAY_WATCHDOG_H_
