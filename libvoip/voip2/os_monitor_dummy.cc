#include "libvoip/voip2/os_monitor_dummy.h"

namespace voip2 {

bool OsMonitorDummy::Start(bool *out, bool option) {
  if (option)
    observer_->OnOsState1(false);
  observer_->OnOsState2(false);
  if (out)
    *out = false;
  return true;
}

} // namespace voip2
