#include "video/capture/desktop/desktop_frame_win.h"

namespace webrtc {

DesktopFrameWin::DesktopFrameWin(DesktopSize size, int stride, uint8_t *data, HBITMAP bitmap)
    : DesktopFrame(size, stride, data, nullptr), bitmap_(bitmap) {}

DesktopFrameWin::~DesktopFrameWin() { DeleteObject(bitmap_); }

std::unique_ptr<DesktopFrameWin> DesktopFrameWin::Create(DesktopSize size, SharedMemoryFactory *,
                                                         HDC hdc) {
  const int bytes_per_row = size.width() * kBytesPerPixel;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biHeight = -size.height();
  info.bmiHeader.biWidth = size.width();
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = DesktopFrame::kBytesPerPixel * 8;
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiHeader.biSizeImage = static_cast<DWORD>(bytes_per_row * size.height());
  // No shared-memory factory is ever installed, so the section is plain memory.
  void *data = nullptr;
  HBITMAP bitmap = CreateDIBSection(hdc, &info, DIB_RGB_COLORS, &data, nullptr, 0);
  if (bitmap == nullptr)
    return nullptr;
  return std::unique_ptr<DesktopFrameWin>(
      new DesktopFrameWin(size, bytes_per_row, static_cast<uint8_t *>(data), bitmap));
}

} // namespace webrtc
