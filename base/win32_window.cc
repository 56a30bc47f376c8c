#include "base/win32_window.h"

#include <mutex>

#include "base/utf_conversion.h"

namespace talk_base {
namespace {

constexpr wchar_t kWindowClassName[] = L"WindowBaseClass";

} // namespace

Win32Window::~Win32Window() { Destroy(); }

bool Win32Window::Create(HWND parent, const std::string &title, DWORD style, DWORD ex_style, int x,
                         int y, int width, int height) {
  if (window_ != nullptr) {
    return false;
  }
  static HMODULE module = nullptr;
  static bool class_registered = false;
  static std::once_flag registration;
  std::call_once(registration, [] {
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<const wchar_t *>(&Win32Window::WindowProcedure), &module)) {
      return;
    }
    WNDCLASSW window_class = {};
    window_class.hInstance = module;
    window_class.lpfnWndProc = &Win32Window::WindowProcedure;
    window_class.lpszClassName = kWindowClassName;
    class_registered = RegisterClassW(&window_class) != 0;
  });
  if (!class_registered) {
    return false;
  }
  const std::wstring wide_title = ToUtf16(title);
  return CreateWindowExW(ex_style, kWindowClassName, wide_title.c_str(), style, x, y, width, height,
                         parent, nullptr, module, this) != nullptr;
}

void Win32Window::Destroy() {
  if (window_ != nullptr) {
    DestroyWindow(window_);
  }
}

bool Win32Window::OnMessage(UINT message, WPARAM, LPARAM, LRESULT &result) {
  if (message == WM_CLOSE && !OnClose()) {
    result = 0;
    return true;
  }
  return false;
}

bool Win32Window::OnClose() { return true; }

void Win32Window::OnNcDestroy() {}

LRESULT Win32Window::WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto *that = reinterpret_cast<Win32Window *>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (that == nullptr) {
    if (message != WM_CREATE) {
      return DefWindowProcW(window, message, wparam, lparam);
    }
    const auto *create = reinterpret_cast<const CREATESTRUCTW *>(lparam);
    that = static_cast<Win32Window *>(create->lpCreateParams);
    that->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(that));
  }
  LRESULT result = 0;
  const bool handled = that->OnMessage(message, wparam, lparam, result);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    that->window_ = nullptr;
    that->OnNcDestroy();
  }
  return handled ? result : DefWindowProcW(window, message, wparam, lparam);
}

} // namespace talk_base
