// Linux stand-in for the few functions of the Windows user-interface library that the engine
// calls: message windows and the asynchronous key state, declared the way the engine calls them.
//
// There is no window system behind it. A window is a record (class, procedure, user data) that
// lives from CreateWindowExW to DestroyWindow; SendMessageW runs its procedure on the calling
// thread. Keys change state only through keybd_event, which stands for whatever delivers input
// (a test, or later a device watcher). All functions may be called from any thread.
#ifndef PLATFORM_USER32_USER32_H_
#define PLATFORM_USER32_USER32_H_

#include <cstdint>

struct HWND__;
using HWND = HWND__ *;
using HINSTANCE = void *;
using HMODULE = void *;
using BOOL = int;
using BYTE = uint8_t;
using UINT = unsigned int;
using DWORD = uint32_t;
using ATOM = uint16_t;
using SHORT = int16_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;

constexpr int GWLP_USERDATA = -21;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x2;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x4;
constexpr DWORD KEYEVENTF_KEYUP = 0x2;
// Parent of a message-only window.
inline HWND const HWND_MESSAGE = reinterpret_cast<HWND>(static_cast<intptr_t>(-3));

struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  void *hIcon;
  void *hCursor;
  void *hbrBackground;
  const wchar_t *lpszMenuName;
  const wchar_t *lpszClassName;
};

struct CREATESTRUCTW {
  void *lpCreateParams;
  HINSTANCE hInstance;
  void *hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  DWORD style;
  const wchar_t *lpszName;
  const wchar_t *lpszClass;
  DWORD dwExStyle;
};

// Only GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS lookups: the module holding the address.
BOOL GetModuleHandleExW(DWORD flags, const wchar_t *address, HMODULE *module);

// 0 when the class has no procedure or no name, or the name is taken.
ATOM RegisterClassW(const WNDCLASSW *window_class);

// Sends WM_NCCREATE and WM_CREATE with the creation parameters; null when the class is unknown
// or the procedure refuses the creation.
HWND CreateWindowExW(DWORD ex_style, const wchar_t *class_name, const wchar_t *window_name,
                     DWORD style, int x, int y, int width, int height, HWND parent, void *menu,
                     HINSTANCE instance, void *param);

// Sends WM_DESTROY and WM_NCDESTROY, then forgets the window.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);

// 0 for a window that does not exist.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// WM_NCCREATE is accepted, WM_CLOSE destroys the window; everything else answers 0.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Only GWLP_USERDATA; both return the previous value (0 for a window that does not exist).
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtrW(HWND window, int index);

// Bit 0x8000: the key is down; bit 1: it was pressed since the previous query, which this query
// clears.
SHORT GetAsyncKeyState(int virtual_key);

// A key going down (flags 0) or up (KEYEVENTF_KEYUP).
void keybd_event(BYTE virtual_key, BYTE scan_code, DWORD flags, ULONG_PTR extra_info);

// The system cursors, named by their identifiers as the resource names the engine passes.
using HCURSOR = void *;
constexpr uint16_t IDC_ARROW = 32512;
constexpr uint16_t IDC_SIZENWSE = 32642;
constexpr uint16_t IDC_SIZENESW = 32643;
constexpr uint16_t IDC_SIZEWE = 32644;
constexpr uint16_t IDC_SIZENS = 32645;
constexpr uint16_t IDC_SIZEALL = 32646;
inline const wchar_t *MakeIntResourceW(uint16_t id) {
  return reinterpret_cast<const wchar_t *>(static_cast<uintptr_t>(id));
}

// Only the system cursors above (no module); null for anything else.
HCURSOR LoadCursorW(HINSTANCE instance, const wchar_t *name);
// The previous cursor. There is no screen: the cursor is only remembered.
HCURSOR SetCursor(HCURSOR cursor);
// The identifier of the current cursor, 0 before the first one: what a host shows or logs.
uint16_t CurrentCursorId();

#endif // PLATFORM_USER32_USER32_H_
