// Base class of hidden message windows: a derived class handles the messages sent to its window.
// Used on the thread that creates the window (messages are handled on the sending thread on
// Linux, where platform/user32 stands in for the window system).
#ifndef BASE_WIN32_WINDOW_H_
#define BASE_WIN32_WINDOW_H_

#include <string>

#include "platform/user32/user32.h"

namespace talk_base {

class Win32Window {
public:
  Win32Window() = default;
  virtual ~Win32Window();
  Win32Window(const Win32Window &) = delete;
  Win32Window &operator=(const Win32Window &) = delete;

  // False when this object already has a window or the window cannot be made.
  bool Create(HWND parent, const std::string &title, DWORD style, DWORD ex_style, int x, int y,
              int width, int height);
  void Destroy();
  HWND handle() const { return window_; }

protected:
  // True when the message was handled, with its answer in *result.
  virtual bool OnMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT &result);
  // True allows the window to close.
  virtual bool OnClose();
  // The window is gone; this object may be deleted or create a new one.
  virtual void OnNcDestroy();

private:
  static LRESULT WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  HWND window_ = nullptr;
};

} // namespace talk_base

#endif // BASE_WIN32_WINDOW_H_
