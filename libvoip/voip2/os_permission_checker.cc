#include "libvoip/voip2/os_permission_checker.h"

namespace voip2 {

OsPermissionChecker &OsPermissionChecker::Instance() {
  static OsPermissionCheckerDummy checker;
  return checker;
}

} // namespace voip2
