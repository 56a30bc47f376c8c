// The operating-system monitor of a platform that reports no interruptions: at each start it
// tells the engine that the video path is not paused. "voip.w" only.
#ifndef LIBVOIP_VOIP2_OS_MONITOR_DUMMY_H_
#define LIBVOIP_VOIP2_OS_MONITOR_DUMMY_H_

#include "libvoip/voip2/managers.h"

namespace voip2 {

class OsMonitorDummy : public OsMonitor {
public:
  explicit OsMonitorDummy(OsMonitorObserver *observer) : observer_(observer) {}

  bool Start(bool *out, bool option) override;
  void Stop() override {}

private:
  OsMonitorObserver *const observer_;
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_OS_MONITOR_DUMMY_H_
