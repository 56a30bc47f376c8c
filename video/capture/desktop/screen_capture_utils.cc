#include "video/capture/desktop/screen_capture_utils.h"

#include <vector>

namespace webrtc {
namespace {

bool DisplayDevice(DesktopCapturer::SourceId screen, DISPLAY_DEVICEW *device) {
  if (screen < 0)
    return false;
  *device = DISPLAY_DEVICEW{};
  device->cb = sizeof(DISPLAY_DEVICEW);
  return EnumDisplayDevicesW(nullptr, static_cast<DWORD>(screen), device, 0) != 0;
}

} // namespace

bool GetScreenList(DesktopCapturer::SourceList *screens) {
  DISPLAY_DEVICEW device;
  for (DesktopCapturer::SourceId index = 0; DisplayDevice(index, &device); ++index)
    if (device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP)
      screens->push_back({index, std::string()});
  return true;
}

bool IsScreenValid(DesktopCapturer::SourceId screen, std::wstring *key) {
  if (screen == DesktopCapturer::kFullDesktopScreenId) {
    key->clear();
    return true;
  }
  DISPLAY_DEVICEW device;
  if (!DisplayDevice(screen, &device))
    return false;
  *key = device.DeviceKey;
  return true;
}

DesktopRect GetFullscreenRect() {
  return DesktopRect::MakeXYWH(
      GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
      GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));
}

DesktopRect GetScreenRect(DesktopCapturer::SourceId screen, const std::wstring &key) {
  if (screen == DesktopCapturer::kFullDesktopScreenId)
    return GetFullscreenRect();
  DISPLAY_DEVICEW device;
  if (!DisplayDevice(screen, &device) || key != device.DeviceKey)
    return DesktopRect();
  DEVMODEW settings{};
  settings.dmSize = sizeof(settings);
  if (!EnumDisplaySettingsW(device.DeviceName, ENUM_CURRENT_SETTINGS, &settings))
    return DesktopRect();
  return DesktopRect::MakeXYWH(settings.dmPosition.x, settings.dmPosition.y,
                               static_cast<int32_t>(settings.dmPelsWidth),
                               static_cast<int32_t>(settings.dmPelsHeight));
}

Desktop::~Desktop() {
  if (own_)
    CloseDesktop(desktop_);
}

std::unique_ptr<Desktop> Desktop::GetInputDesktop() {
  HDESK desktop = OpenInputDesktop(0, 0, GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE);
  if (desktop == nullptr)
    return nullptr;
  return std::unique_ptr<Desktop>(new Desktop(desktop, true));
}

std::unique_ptr<Desktop> Desktop::GetThreadDesktop() {
  HDESK desktop = ::GetThreadDesktop(GetCurrentThreadId());
  if (desktop == nullptr)
    return nullptr;
  return std::unique_ptr<Desktop>(new Desktop(desktop, false));
}

bool Desktop::GetName(std::wstring *name) const {
  DWORD needed = 0;
  if (GetUserObjectInformationW(desktop_, UOI_NAME, nullptr, 0, &needed) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return false;
  std::vector<wchar_t> buffer(needed / sizeof(wchar_t) + 1);
  if (!GetUserObjectInformationW(desktop_, UOI_NAME, buffer.data(), needed, &needed))
    return false;
  *name = buffer.data();
  return true;
}

bool Desktop::IsSame(const Desktop &other) const {
  std::wstring name, other_name;
  return GetName(&name) && other.GetName(&other_name) && name == other_name;
}

bool Desktop::SetThreadDesktop() const { return ::SetThreadDesktop(desktop_) != 0; }

ScopedThreadDesktop::ScopedThreadDesktop() : initial_(Desktop::GetThreadDesktop()) {}

ScopedThreadDesktop::~ScopedThreadDesktop() { Revert(); }

bool ScopedThreadDesktop::IsSame(const Desktop &desktop) const {
  if (assigned_)
    return assigned_->IsSame(desktop);
  return initial_ && initial_->IsSame(desktop);
}

void ScopedThreadDesktop::Revert() {
  if (assigned_) {
    if (initial_)
      initial_->SetThreadDesktop();
    assigned_.reset();
  }
}

bool ScopedThreadDesktop::SetThreadDesktop(std::unique_ptr<Desktop> desktop) {
  Revert();
  if (initial_ && initial_->IsSame(*desktop))
    return true;
  if (!desktop->SetThreadDesktop())
    return false;
  assigned_ = std::move(desktop);
  return true;
}

} // namespace webrtc
