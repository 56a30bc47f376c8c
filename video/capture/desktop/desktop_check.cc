#include "video/capture/desktop/desktop_check.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace webrtc {

void DesktopCheckFailed(const char *file, int line, const char *condition) {
  const int last_error = errno;
  std::fflush(stdout);
  std::fflush(stderr);
  std::fprintf(stderr, "\n\n#\n# Fatal error in %s, line %d\n# last system error: %d\n# ", file,
               line, last_error);
  std::fprintf(stderr, "Check failed: %s\n# \n#\n", condition);
  std::fflush(stderr);
  std::abort();
}

} // namespace webrtc
