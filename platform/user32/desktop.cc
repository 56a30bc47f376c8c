#include "platform/user32/desktop.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <sstream>
#include <string>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>

#include "platform/user32/gdi_object.h"

namespace user32_desktop {
namespace {

std::mutex &ConnectionLock() {
  static std::mutex lock;
  return lock;
}
Display *&Connection() {
  static Display *display = nullptr;
  return display;
}
thread_local bool x_error = false;
void (*closing_listener)(void *) = nullptr;

int RecordError(Display *, XErrorEvent *) {
  x_error = true;
  return 0;
}

int ConnectionLost(Display *) {
  // Xlib ends the process after this handler; a lost server is not survivable through Xlib.
  return 0;
}

} // namespace

bool WithDisplay(const std::function<void(const XAccess &)> &use) {
  std::lock_guard<std::mutex> hold(ConnectionLock());
  Display *&display = Connection();
  if (display == nullptr) {
    const char *name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0')
      return false;
    display = XOpenDisplay(name);
    if (display == nullptr)
      return false;
    XSetErrorHandler(&RecordError);
    XSetIOErrorHandler(&ConnectionLost);
  }
  x_error = false;
  use(XAccess{display, DefaultRootWindow(display)});
  XSync(display, False);
  return true;
}

bool LastCallFailed() { return x_error; }

void ResetConnection() {
  std::lock_guard<std::mutex> hold(ConnectionLock());
  if (Connection() != nullptr) {
    if (closing_listener != nullptr)
      closing_listener(Connection());
    XCloseDisplay(Connection());
  }
  Connection() = nullptr;
}

void SetClosingListener(void (*listener)(void *display)) {
  std::lock_guard<std::mutex> hold(ConnectionLock());
  closing_listener = listener;
}

std::vector<DisplayArea> Displays() {
  std::vector<DisplayArea> displays;
  const char *layout = std::getenv(kDisplaysVariable);
  bool reachable = WithDisplay([&](const XAccess &x) {
    if (layout != nullptr)
      return;
    Display *display = static_cast<Display *>(x.display);
    int event_base = 0, error_base = 0;
    if (XRRQueryExtension(display, &event_base, &error_base)) {
      int count = 0;
      XRRMonitorInfo *monitors = XRRGetMonitors(display, x.root, True, &count);
      for (int i = 0; monitors != nullptr && i < count; ++i)
        displays.push_back({monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height});
      if (monitors != nullptr)
        XRRFreeMonitors(monitors);
    }
    if (displays.empty()) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display, x.root, &attributes))
        displays.push_back({0, 0, attributes.width, attributes.height});
    }
  });
  if (!reachable || layout == nullptr)
    return displays;
  std::stringstream entries(layout);
  std::string entry;
  while (std::getline(entries, entry, ';')) {
    DisplayArea area{};
    char separator = 0;
    std::istringstream fields(entry);
    if (fields >> area.x >> separator >> area.y >> separator >> area.width >> separator >>
            area.height &&
        area.width > 0 && area.height > 0)
      displays.push_back(area);
  }
  return displays;
}

} // namespace user32_desktop

namespace {

struct DesktopRecord {
  const wchar_t *name;
};
DesktopRecord kDefaultDesktop{L"Default"};

void Copy(wchar_t *target, size_t size, const std::wstring &text) {
  std::wcsncpy(target, text.c_str(), size - 1);
  target[size - 1] = L'\0';
}

} // namespace

int GetSystemMetrics(int index) {
  int value = 0;
  user32_desktop::WithDisplay([&](const user32_desktop::XAccess &x) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(static_cast<Display *>(x.display), x.root, &attributes))
      return;
    switch (index) {
    case SM_CXVIRTUALSCREEN:
      value = attributes.width;
      break;
    case SM_CYVIRTUALSCREEN:
      value = attributes.height;
      break;
    case SM_CXSIZEFRAME:
    case SM_CYSIZEFRAME:
      value = 4;
      break;
    default:
      break; // the virtual screen starts at the root's origin
    }
  });
  return value;
}

BOOL EnumDisplayDevicesW(const wchar_t *device, DWORD index, DISPLAY_DEVICEW *display, DWORD) {
  if (device != nullptr || display == nullptr)
    return 0;
  const std::vector<user32_desktop::DisplayArea> displays = user32_desktop::Displays();
  if (index >= displays.size())
    return 0;
  Copy(display->DeviceName, 32, L"\\\\.\\DISPLAY" + std::to_wstring(index + 1));
  Copy(display->DeviceString, 128, L"X11 monitor");
  Copy(display->DeviceID, 128, L"X11\\MONITOR" + std::to_wstring(index));
  Copy(display->DeviceKey, 128,
       L"\\Registry\\Machine\\System\\Video\\X11\\" + std::to_wstring(index));
  display->StateFlags =
      DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | (index == 0 ? DISPLAY_DEVICE_PRIMARY_DEVICE : 0);
  return 1;
}

BOOL EnumDisplaySettingsW(const wchar_t *device_name, DWORD mode, DEVMODEW *settings) {
  if (device_name == nullptr || settings == nullptr || mode != ENUM_CURRENT_SETTINGS)
    return 0;
  const wchar_t prefix[] = L"\\\\.\\DISPLAY";
  if (std::wcsncmp(device_name, prefix, std::wcslen(prefix)) != 0)
    return 0;
  const long number = std::wcstol(device_name + std::wcslen(prefix), nullptr, 10);
  const std::vector<user32_desktop::DisplayArea> displays = user32_desktop::Displays();
  if (number < 1 || static_cast<size_t>(number) > displays.size())
    return 0;
  const user32_desktop::DisplayArea &area = displays[static_cast<size_t>(number - 1)];
  settings->dmPosition = {area.x, area.y};
  settings->dmPelsWidth = static_cast<DWORD>(area.width);
  settings->dmPelsHeight = static_cast<DWORD>(area.height);
  return 1;
}

HDESK OpenInputDesktop(DWORD, BOOL, DWORD) { return reinterpret_cast<HDESK>(&kDefaultDesktop); }

HDESK GetThreadDesktop(DWORD) { return reinterpret_cast<HDESK>(&kDefaultDesktop); }

BOOL SetThreadDesktop(HDESK desktop) { return desktop != nullptr; }

BOOL CloseDesktop(HDESK desktop) { return desktop != nullptr; }

BOOL GetUserObjectInformationW(void *object, int index, void *info, DWORD length, DWORD *needed) {
  if (object == nullptr || index != UOI_NAME)
    return 0;
  const wchar_t *name = reinterpret_cast<DesktopRecord *>(object)->name;
  const DWORD bytes = static_cast<DWORD>((std::wcslen(name) + 1) * sizeof(wchar_t));
  if (needed != nullptr)
    *needed = bytes;
  if (info == nullptr || length < bytes) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(info, name, bytes);
  return 1;
}

DWORD GetCurrentThreadId() { return 1; }

namespace {

// Cursor handles from serials stay clear of the system cursors' identifiers.
constexpr uintptr_t kSerialHandleBase = 0x10000;

struct CursorPicture {
  int x = 0, y = 0, width = 0, height = 0, hot_x = 0, hot_y = 0;
  unsigned long serial = 0;
  std::vector<uint32_t> argb;
};

bool ReadCursor(CursorPicture *picture) {
  bool read = false;
  user32_desktop::WithDisplay([&](const user32_desktop::XAccess &x) {
    Display *display = static_cast<Display *>(x.display);
    int event_base = 0, error_base = 0;
    if (!XFixesQueryExtension(display, &event_base, &error_base))
      return;
    XFixesCursorImage *image = XFixesGetCursorImage(display);
    if (image == nullptr)
      return;
    picture->x = image->x;
    picture->y = image->y;
    picture->width = image->width;
    picture->height = image->height;
    picture->hot_x = image->xhot;
    picture->hot_y = image->yhot;
    picture->serial = image->cursor_serial;
    picture->argb.resize(static_cast<size_t>(image->width) * image->height);
    for (size_t i = 0; i < picture->argb.size(); ++i)
      picture->argb[i] = static_cast<uint32_t>(image->pixels[i]);
    XFree(image);
    read = true;
  });
  return read && picture->width > 0 && picture->height > 0;
}

void DeleteObjectOfCursor(HGDIOBJ bitmap) {
  if (bitmap == nullptr)
    return;
  std::free(bitmap->bits);
  delete bitmap;
}

HGDIOBJ NewBitmap(int width, int height) {
  HGDIOBJ bitmap = new HGDIOBJ__();
  bitmap->width = width;
  bitmap->height = height;
  bitmap->bits = static_cast<uint8_t *>(std::calloc(static_cast<size_t>(width) * height, 4));
  if (bitmap->bits == nullptr) {
    delete bitmap;
    return nullptr;
  }
  return bitmap;
}

} // namespace

BOOL GetCursorInfo(CURSORINFO *info) {
  if (info == nullptr)
    return 0;
  CursorPicture picture;
  if (!ReadCursor(&picture))
    return 0;
  info->flags = CURSOR_SHOWING;
  // The handle only has to change with the shape.
  info->hCursor =
      reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(picture.serial) + kSerialHandleBase);
  info->ptScreenPos = {picture.x, picture.y};
  return 1;
}

// Any handle (the system arrow included) reads the cursor the server shows now.
BOOL GetIconInfo(HCURSOR cursor, ICONINFO *info) {
  CursorPicture picture;
  if (cursor == nullptr || info == nullptr || !ReadCursor(&picture))
    return 0;
  HBITMAP mask = NewBitmap(picture.width, picture.height);
  HBITMAP colour = NewBitmap(picture.width, picture.height);
  if (mask == nullptr || colour == nullptr) {
    DeleteObjectOfCursor(mask);
    DeleteObjectOfCursor(colour);
    return 0;
  }
  for (size_t i = 0; i < picture.argb.size(); ++i) {
    const uint32_t pixel = picture.argb[i];
    const uint32_t alpha = pixel >> 24;
    uint8_t *out = colour->bits + i * 4;
    // XFixes hands premultiplied pixels; a cursor bitmap holds straight colour.
    for (int channel = 0; channel < 3; ++channel) {
      const uint32_t value = (pixel >> (8 * channel)) & 0xFF;
      out[channel] = static_cast<uint8_t>(alpha ? std::min<uint32_t>(255, value * 255 / alpha) : 0);
    }
    out[3] = static_cast<uint8_t>(alpha);
  }
  info->fIcon = 0;
  info->xHotspot = static_cast<DWORD>(picture.hot_x);
  info->yHotspot = static_cast<DWORD>(picture.hot_y);
  info->hbmMask = mask;
  info->hbmColor = colour;
  return 1;
}
