/*
 * Windows, classes and key states sit in one process-wide record behind one mutex; the current
 * cursor is a separate atomic. Registering a class stores its procedure, creating a window copies
 * that procedure into a new record under a fresh handle, and sending a message looks the record up
 * and runs the procedure on the caller's thread. The mutex is not recursive and procedures call
 * back into these functions, so it is released before a message goes out. Destruction marks the
 * record first and erases it last.
 */
#include "platform/user32/user32.h"

#include <dlfcn.h>

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <string>

namespace {

struct Window {
  WNDPROC procedure;
  LONG_PTR user_data = 0;
  // Set by the first DestroyWindow call, so that a nested or concurrent call returns 0 instead of
  // sending the messages a second time.
  bool destroying = false;
};

struct WindowSystem {
  std::mutex mutex;
  std::map<std::wstring, WNDPROC> classes;
  std::map<HWND, Window> windows;
  // Grows by 4 for each window (0x1000, 0x1004, ...) and never goes back, so a stale handle does
  // not reach a newer window.
  uintptr_t next_handle = 0x1000;
  std::array<bool, 256> key_down = {};
  std::array<bool, 256> key_pressed_since_query = {};
};

WindowSystem &System() {
  static WindowSystem system;
  return system;
}

// Must be called with the mutex held; null when the window does not exist.
Window *FindWindowLocked(WindowSystem &system, HWND window) {
  auto found = system.windows.find(window);
  return found == system.windows.end() ? nullptr : &found->second;
}

} // namespace

BOOL GetModuleHandleExW(DWORD flags, const wchar_t *address, HMODULE *module) {
  *module = nullptr;
  Dl_info info;
  // dladdr returns 0 when no loaded object contains the address; the module handle is otherwise
  // the object's load base.
  if ((flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) == 0 ||
      dladdr(reinterpret_cast<const void *>(address), &info) == 0) {
    return 0;
  }
  *module = info.dli_fbase;
  return *module != nullptr;
}

ATOM RegisterClassW(const WNDCLASSW *window_class) {
  if (window_class->lpfnWndProc == nullptr || window_class->lpszClassName == nullptr) {
    return 0;
  }
  WindowSystem &system = System();
  std::lock_guard<std::mutex> lock(system.mutex);
  // emplace keeps an existing entry, so the first registration of a name wins and a later one gets
  // 0.
  if (!system.classes.emplace(window_class->lpszClassName, window_class->lpfnWndProc).second) {
    return 0;
  }
  // The count already includes the new class, so the first one gets 0xC001 and 0 stays free to
  // mean failure.
  return static_cast<ATOM>(0xC000 + system.classes.size());
}

HWND CreateWindowExW(DWORD ex_style, const wchar_t *class_name, const wchar_t *window_name,
                     DWORD style, int x, int y, int width, int height, HWND parent, void *menu,
                     HINSTANCE instance, void *param) {
  WindowSystem &system = System();
  HWND window;
  {
    std::lock_guard<std::mutex> lock(system.mutex);
    auto found = class_name == nullptr ? system.classes.end() : system.classes.find(class_name);
    if (found == system.classes.end()) {
      return nullptr;
    }
    window = reinterpret_cast<HWND>(system.next_handle);
    system.next_handle += 4;
    system.windows.emplace(window, Window{found->second});
  }
  // Lives in this stack frame: a procedure may read it during the two creation messages but must
  // not keep the pointer.
  CREATESTRUCTW create{param, instance, menu,  parent,      height,     width,
                       y,     x,        style, window_name, class_name, ex_style};
  const auto create_param = reinterpret_cast<LPARAM>(&create);
  if (SendMessageW(window, WM_NCCREATE, 0, create_param) == 0) {
    // A window refused this early gets WM_NCDESTROY but no WM_DESTROY; one refused at WM_CREATE
    // gets both through DestroyWindow.
    SendMessageW(window, WM_NCDESTROY, 0, 0);
    std::lock_guard<std::mutex> lock(system.mutex);
    system.windows.erase(window);
    return nullptr;
  }
  if (SendMessageW(window, WM_CREATE, 0, create_param) == -1) {
    DestroyWindow(window);
    return nullptr;
  }
  return window;
}

BOOL DestroyWindow(HWND window) {
  WindowSystem &system = System();
  {
    std::lock_guard<std::mutex> lock(system.mutex);
    Window *record = FindWindowLocked(system, window);
    if (record == nullptr || record->destroying) {
      return 0;
    }
    record->destroying = true;
  }
  // The record is still in the map during both messages, so the procedure can fetch its user data
  // to clean up.
  SendMessageW(window, WM_DESTROY, 0, 0);
  SendMessageW(window, WM_NCDESTROY, 0, 0);
  std::lock_guard<std::mutex> lock(system.mutex);
  system.windows.erase(window);
  return 1;
}

BOOL IsWindow(HWND window) {
  WindowSystem &system = System();
  std::lock_guard<std::mutex> lock(system.mutex);
  return FindWindowLocked(system, window) != nullptr;
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  WNDPROC procedure;
  {
    WindowSystem &system = System();
    std::lock_guard<std::mutex> lock(system.mutex);
    Window *record = FindWindowLocked(system, window);
    if (record == nullptr) {
      return 0;
    }
    procedure = record->procedure;
  }
  // Without the lock: the procedure may create, destroy and send to windows itself.
  return procedure(window, message, wparam, lparam);
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM, LPARAM) {
  switch (message) {
  case WM_NCCREATE:
    return 1;
  case WM_CLOSE:
    DestroyWindow(window);
    return 0;
  default:
    return 0;
  }
}

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
  WindowSystem &system = System();
  std::lock_guard<std::mutex> lock(system.mutex);
  Window *record = FindWindowLocked(system, window);
  if (record == nullptr || index != GWLP_USERDATA) {
    return 0;
  }
  const LONG_PTR previous = record->user_data;
  record->user_data = value;
  return previous;
}

LONG_PTR GetWindowLongPtrW(HWND window, int index) {
  WindowSystem &system = System();
  std::lock_guard<std::mutex> lock(system.mutex);
  Window *record = FindWindowLocked(system, window);
  return record == nullptr || index != GWLP_USERDATA ? 0 : record->user_data;
}

SHORT GetAsyncKeyState(int virtual_key) {
  if (virtual_key < 0 || virtual_key > 255) {
    return 0;
  }
  WindowSystem &system = System();
  std::lock_guard<std::mutex> lock(system.mutex);
  // Bit 0x8000 makes the SHORT negative. A key pressed and released between two queries gives
  // 0x0001, then 0; a held key gives 0x8001, then 0x8000.
  SHORT state = system.key_down[virtual_key] ? static_cast<SHORT>(0x8000) : 0;
  if (system.key_pressed_since_query[virtual_key]) {
    state |= 1;
    system.key_pressed_since_query[virtual_key] = false;
  }
  return state;
}

void keybd_event(BYTE virtual_key, BYTE, DWORD flags, ULONG_PTR) {
  WindowSystem &system = System();
  std::lock_guard<std::mutex> lock(system.mutex);
  const bool down = (flags & KEYEVENTF_KEYUP) == 0;
  system.key_down[virtual_key] = down;
  // Releasing a key leaves the pressed mark alone, so a short tap is still seen by the next query.
  if (down) {
    system.key_pressed_since_query[virtual_key] = true;
  }
}

namespace {

std::atomic<uintptr_t> current_cursor{0};

bool SystemCursor(uintptr_t id) {
  // Relies on the five sizing identifiers being consecutive, 32642 to 32646.
  return id == IDC_ARROW || (id >= IDC_SIZENWSE && id <= IDC_SIZEALL);
}

} // namespace

HCURSOR LoadCursorW(HINSTANCE instance, const wchar_t *name) {
  const uintptr_t id = reinterpret_cast<uintptr_t>(name);
  if (instance || !SystemCursor(id))
    return nullptr;
  // The handle is the identifier itself, so nothing is allocated and CurrentCursorId can read it
  // straight back.
  return reinterpret_cast<HCURSOR>(id);
}

HCURSOR SetCursor(HCURSOR cursor) {
  // One atomic exchange, so two threads setting cursors cannot both be given the same previous
  // value.
  return reinterpret_cast<HCURSOR>(current_cursor.exchange(reinterpret_cast<uintptr_t>(cursor)));
}

uint16_t CurrentCursorId() { return static_cast<uint16_t>(current_cursor.load()); }
