// The display and desktop functions of the GDI screen capturer: the display list, the virtual
// desktop and per-display rectangles, and the desktop the thread draws on. Any thread.
#ifndef VIDEO_CAPTURE_DESKTOP_SCREEN_CAPTURE_UTILS_H_
#define VIDEO_CAPTURE_DESKTOP_SCREEN_CAPTURE_UTILS_H_

#include <memory>
#include <string>

#include "platform/user32/desktop.h"
#include "video/capture/desktop/desktop_capturer.h"

namespace webrtc {

// Displays attached to the desktop, by index, with empty titles.
bool GetScreenList(DesktopCapturer::SourceList *screens);
// True for -1 or an existing display; `key` gets the display's device key (empty for -1).
bool IsScreenValid(DesktopCapturer::SourceId screen, std::wstring *key);
DesktopRect GetFullscreenRect();
// Empty unless the display exists, its key equals `key` and its settings can be read.
DesktopRect GetScreenRect(DesktopCapturer::SourceId screen, const std::wstring &key);

class Desktop {
public:
  ~Desktop();
  static std::unique_ptr<Desktop> GetInputDesktop();
  static std::unique_ptr<Desktop> GetThreadDesktop();
  // False when the name cannot be read.
  bool GetName(std::wstring *name) const;
  bool IsSame(const Desktop &other) const;
  bool SetThreadDesktop() const;

private:
  Desktop(HDESK desktop, bool own) : desktop_(desktop), own_(own) {}
  HDESK desktop_;
  bool own_;
};

// Keeps the thread's own desktop and at most one assigned one; destruction moves back.
class ScopedThreadDesktop {
public:
  ScopedThreadDesktop();
  ~ScopedThreadDesktop();
  bool IsSame(const Desktop &desktop) const;
  void Revert();
  bool SetThreadDesktop(std::unique_ptr<Desktop> desktop);

private:
  std::unique_ptr<Desktop> assigned_;
  std::unique_ptr<Desktop> initial_;
};

} // namespace webrtc

#endif // VIDEO_CAPTURE_DESKTOP_SCREEN_CAPTURE_UTILS_H_
