// Linux stand-in for the desktop, display and metrics functions of the Windows user-interface
// library that screen capture calls, over the X server named by DISPLAY: the virtual screen is
// the root window, the displays are its RandR monitors (or the TELVO_DISPLAYS layout, or the
// whole root), and there is one input desktop, always the calling thread's. Without a reachable
// X server the metrics are 0 and no display exists. Any thread; the X connection is shared under
// a lock.
#ifndef PLATFORM_USER32_DESKTOP_H_
#define PLATFORM_USER32_DESKTOP_H_

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/kernel32/library_loader.h"
#include "platform/user32/user32.h"

constexpr int SM_CXSIZEFRAME = 32;
constexpr int SM_CYSIZEFRAME = 33;
constexpr int SM_XVIRTUALSCREEN = 76;
constexpr int SM_YVIRTUALSCREEN = 77;
constexpr int SM_CXVIRTUALSCREEN = 78;
constexpr int SM_CYVIRTUALSCREEN = 79;
int GetSystemMetrics(int index);

constexpr DWORD DISPLAY_DEVICE_ATTACHED_TO_DESKTOP = 0x1;
constexpr DWORD DISPLAY_DEVICE_PRIMARY_DEVICE = 0x4;
struct DISPLAY_DEVICEW {
  DWORD cb;
  wchar_t DeviceName[32];
  wchar_t DeviceString[128];
  DWORD StateFlags;
  wchar_t DeviceID[128];
  wchar_t DeviceKey[128];
};
BOOL EnumDisplayDevicesW(const wchar_t *device, DWORD index, DISPLAY_DEVICEW *display, DWORD flags);

struct POINTL {
  int32_t x, y;
};
constexpr DWORD ENUM_CURRENT_SETTINGS = 0xFFFFFFFF;
struct DEVMODEW {
  uint16_t dmSize;
  DWORD dmFields;
  POINTL dmPosition;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
};
BOOL EnumDisplaySettingsW(const wchar_t *device_name, DWORD mode, DEVMODEW *settings);

struct HDESK__;
using HDESK = HDESK__ *;
constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD GENERIC_EXECUTE = 0x20000000;
constexpr int UOI_NAME = 2;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
HDESK OpenInputDesktop(DWORD flags, BOOL inherit, DWORD access);
HDESK GetThreadDesktop(DWORD thread_id);
BOOL SetThreadDesktop(HDESK desktop);
BOOL CloseDesktop(HDESK desktop);
BOOL GetUserObjectInformationW(void *object, int index, void *info, DWORD length, DWORD *needed);
DWORD GetCurrentThreadId();

// GDI objects (bitmaps) that the cursor functions hand out; see platform/gdi for the rest.
struct HGDIOBJ__;
using HGDIOBJ = HGDIOBJ__ *;
using HBITMAP = HGDIOBJ;

// The cursor as XFixes reports it: the handle is the cursor image's serial, the colour bitmap its
// pixels with straight alpha, the mask all black (the image carries its own alpha).
constexpr DWORD CURSOR_SHOWING = 0x1;
constexpr DWORD CURSOR_SUPPRESSED = 0x2;
struct POINT {
  int32_t x, y;
};
struct CURSORINFO {
  DWORD cbSize;
  DWORD flags;
  HCURSOR hCursor;
  POINT ptScreenPos;
};
struct ICONINFO {
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;
  HBITMAP hbmColor;
};
// HCURSOR and LoadCursorW (the system arrow) are user32.h's.
BOOL GetCursorInfo(CURSORINFO *info);
// The bitmaps are the caller's, freed with DeleteObject.
BOOL GetIconInfo(HCURSOR cursor, ICONINFO *info);

namespace user32_desktop {

// Variable with a display layout that replaces the RandR monitors: "x,y,w,h;x,y,w,h".
constexpr const char *kDisplaysVariable = "TELVO_DISPLAYS";

struct DisplayArea {
  int32_t x, y, width, height;
};
// The displays in order, read afresh.
std::vector<DisplayArea> Displays();

// Runs `use` with the X connection and its root window under the connection's lock; false (and
// `use` not called) without a reachable X server. X protocol errors inside do not end the
// process: they make the call report failure.
struct XAccess {
  void *display;      // Display*
  unsigned long root; // Window
};
bool WithDisplay(const std::function<void(const XAccess &)> &use);
// True when an X error happened during the last WithDisplay call of this thread.
bool LastCallFailed();
// Drops the connection so the next use reconnects (after DISPLAY changed, in tests).
void ResetConnection();
// Called under the connection's lock just before the connection closes, with the Display*.
void SetClosingListener(void (*listener)(void *display));

} // namespace user32_desktop

#endif // PLATFORM_USER32_DESKTOP_H_
