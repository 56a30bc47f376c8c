// The precondition check of the desktop capture chain: a violated condition writes the fatal-error
// block to standard error and aborts. It guards programming errors only; no outside input reaches
// it.
#ifndef VIDEO_CAPTURE_DESKTOP_DESKTOP_CHECK_H_
#define VIDEO_CAPTURE_DESKTOP_DESKTOP_CHECK_H_

namespace webrtc {

[[noreturn]] void DesktopCheckFailed(const char *file, int line, const char *condition);

} // namespace webrtc

#define DESKTOP_CHECK_AT(condition, file, line)                                                    \
  do {                                                                                             \
    if (!(condition))                                                                              \
      ::webrtc::DesktopCheckFailed(file, line, #condition);                                        \
  } while (0)

#endif // VIDEO_CAPTURE_DESKTOP_DESKTOP_CHECK_H_
