#include "video/capture/desktop/mouse_cursor_monitor_win.h"

#include <vector>

#include "video/capture/desktop/screen_capture_utils.h"

namespace webrtc {
namespace {

bool ReadBitmap(HDC dc, HBITMAP bitmap, int width, int height, std::vector<uint32_t> *pixels) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  pixels->assign(static_cast<size_t>(width) * height, 0);
  return GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels->data(), &info,
                   DIB_RGB_COLORS) == height;
}

} // namespace

std::unique_ptr<MouseCursor> CreateMouseCursorFromHCursor(HDC dc, HCURSOR cursor) {
  ICONINFO icon{};
  if (!GetIconInfo(cursor, &icon))
    return nullptr;
  std::unique_ptr<MouseCursor> result;
  BITMAP mask_size{};
  std::vector<uint32_t> mask, colour;
  if (GetObjectW(icon.hbmMask, sizeof(mask_size), &mask_size) != 0 &&
      ReadBitmap(dc, icon.hbmMask, mask_size.bmWidth, mask_size.bmHeight, &mask) &&
      (icon.hbmColor == nullptr ||
       ReadBitmap(dc, icon.hbmColor, mask_size.bmWidth, mask_size.bmHeight, &colour)))
    result = BuildMouseCursor(
        mask, colour, mask_size.bmWidth, mask_size.bmHeight,
        DesktopVector(static_cast<int32_t>(icon.xHotspot), static_cast<int32_t>(icon.yHotspot)));
  DeleteObject(icon.hbmMask);
  if (icon.hbmColor != nullptr)
    DeleteObject(icon.hbmColor);
  return result;
}

MouseCursorMonitorWin::MouseCursorMonitorWin(DesktopCapturer::SourceId screen) : screen_(screen) {}

MouseCursorMonitorWin::~MouseCursorMonitorWin() {
  if (desktop_dc_ != nullptr)
    ReleaseDC(nullptr, desktop_dc_);
}

void MouseCursorMonitorWin::Init(Callback *callback, Mode mode) {
  callback_ = callback;
  mode_ = mode;
  desktop_dc_ = GetDC(nullptr);
}

DesktopRect MouseCursorMonitorWin::GetScreenRect() const {
  if (screen_ == DesktopCapturer::kFullDesktopScreenId)
    return GetFullscreenRect();
  std::wstring key;
  // The monitor takes the display's own key: no key check here.
  if (!IsScreenValid(screen_, &key))
    return DesktopRect();
  return webrtc::GetScreenRect(screen_, key);
}

void MouseCursorMonitorWin::Capture() {
  CURSORINFO cursor{};
  cursor.cbSize = sizeof(cursor);
  if (!GetCursorInfo(&cursor))
    return;
  const bool same_shape =
      cursor.flags == last_cursor_.flags &&
      (!(cursor.flags & CURSOR_SHOWING) || cursor.hCursor == last_cursor_.hCursor);
  if (!same_shape) {
    if (cursor.flags == CURSOR_SUPPRESSED) {
      last_cursor_ = cursor;
      callback_->OnMouseCursor(
          new MouseCursor(std::make_unique<BasicDesktopFrame>(DesktopSize(0, 0)), DesktopVector()));
    } else {
      if (cursor.flags == 0)
        cursor.hCursor = LoadCursorW(nullptr, MakeIntResourceW(IDC_ARROW));
      std::unique_ptr<MouseCursor> shape =
          desktop_dc_ != nullptr ? CreateMouseCursorFromHCursor(desktop_dc_, cursor.hCursor)
                                 : nullptr;
      if (shape) {
        last_cursor_ = cursor;
        callback_->OnMouseCursor(shape.release());
      }
    }
  }
  if (mode_ != SHAPE_AND_POSITION)
    return;
  const DesktopRect rect = GetScreenRect();
  const DesktopVector position(cursor.ptScreenPos.x, cursor.ptScreenPos.y);
  const bool inside = (cursor.flags & CURSOR_SHOWING) && rect.Contains(position);
  callback_->OnMouseCursorPosition(inside ? INSIDE : OUTSIDE, position.subtract(rect.top_left()));
}

std::unique_ptr<MouseCursorMonitor>
CreateMouseCursorMonitorForScreen(const DesktopCaptureOptions &, DesktopCapturer::SourceId screen) {
  return std::make_unique<MouseCursorMonitorWin>(screen);
}

} // namespace webrtc
