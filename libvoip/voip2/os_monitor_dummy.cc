#include "libvoip/voip2/os_monitor_dummy.h"

namespace voip2 {

bool OsMonitorDummy::Start(bool *out, bool option) {
  if (option)
    observer_->OnVideoPauseA(false);
  observer_->OnVideoPauseB(false);
  if (out)
    *out = false;
  return true;
}

} // namespace voip2
