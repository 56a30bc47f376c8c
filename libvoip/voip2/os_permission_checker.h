// The system's answers on the engine's permissions, reported to the call statistics when a
// session's media is set up and when a session ends. The process-wide checker is the dummy this
// platform has, made on first use. Any thread.
#ifndef LIBVOIP_VOIP2_OS_PERMISSION_CHECKER_H_
#define LIBVOIP_VOIP2_OS_PERMISSION_CHECKER_H_

namespace voip2 {

class OsPermissionChecker {
public:
  static OsPermissionChecker &Instance();

  virtual unsigned FirstPermissionStatus() = 0;
  virtual unsigned SecondPermissionStatus() = 0;
  virtual ~OsPermissionChecker() = default;
};

// A platform without permission queries: both statuses are 1.
class OsPermissionCheckerDummy : public OsPermissionChecker {
public:
  unsigned FirstPermissionStatus() override { return 1; }
  unsigned SecondPermissionStatus() override { return 1; }
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_OS_PERMISSION_CHECKER_H_
