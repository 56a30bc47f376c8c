/*
 * Turns a GDI bitmap into a top-down frame of four bytes a pixel in two steps: GetDIBits copies
 * the rows into a temporary buffer bottom row first, then the rows are written to the frame in
 * reverse order, with 24-bit pixels widened. Size and depth are checked before anything is
 * allocated, and the frame's length and dimensions are set only once the pixels are in place.
 */
#include "video/coding/bitmap_frame.h"

#include <cstring>
#include <limits>
#include <vector>

#include "platform/gdi/wingdi.h"

namespace webrtc {
namespace {

// The bitmap's rows, bottom row first as a bottom-up DIB delivers them; empty when GetDIBits
// returns fewer rows than the bitmap has.
std::vector<uint8_t> ReadBottomUpRows(HBITMAP bitmap, const BITMAP &size, size_t row_bytes) {
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr)
    return {};
  HGDIOBJ previous = SelectObject(dc, bitmap);
  BITMAPINFO info{};
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biWidth = size.bmWidth;
  // A positive height asks GetDIBits for bottom-up rows, whichever way the bitmap itself is
  // stored; the flip in LoadFrameFromBitmap relies on it.
  info.bmiHeader.biHeight = size.bmHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = size.bmBitsPixel;
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiHeader.biSizeImage = static_cast<DWORD>(row_bytes * static_cast<size_t>(size.bmHeight));
  std::vector<uint8_t> rows(info.bmiHeader.biSizeImage);
  const int read = GetDIBits(dc, bitmap, 0, static_cast<UINT>(size.bmHeight), rows.data(), &info,
                             DIB_RGB_COLORS);
  if (previous != nullptr)
    SelectObject(dc, previous);
  DeleteDC(dc);
  // A partial read is dropped whole, so the caller needs to test only for an empty result.
  if (read < size.bmHeight)
    rows.clear();
  return rows;
}

} // namespace

bool LoadFrameFromBitmap(HBITMAP bitmap, VideoFrame *frame) {
  if (frame == nullptr)
    return false;
  frame->video_type = kVideoARGB;
  if (bitmap == nullptr)
    return false;
  BITMAP size{};
  if (GetObjectW(bitmap, sizeof(size), &size) == 0 || size.bmWidth <= 0 || size.bmHeight <= 0 ||
      (size.bmBitsPixel != 24 && size.bmBitsPixel != 32))
    return false;
  const size_t width = static_cast<size_t>(size.bmWidth);
  const size_t height = static_cast<size_t>(size.bmHeight);
  // Keeps width * height * 4 within the 32-bit length passed to VerifyAndAllocate.
  if (width * height > std::numeric_limits<uint32_t>::max() / 4)
    return false;
  // GetDIBits pads each row to whole 32-bit words, whatever the bitmap's own row size says.
  const size_t bytes_per_pixel = size.bmBitsPixel / 8;
  // For 3 pixels of 24 bits: (72 + 31) / 32 * 4 = 12 bytes, 9 of pixels and 3 of padding.
  const size_t row_bytes = (width * size.bmBitsPixel + 31) / 32 * 4;
  const std::vector<uint8_t> rows = ReadBottomUpRows(bitmap, size, row_bytes);
  if (rows.empty())
    return false;
  const uint32_t length = static_cast<uint32_t>(width * height * 4);
  if (frame->VerifyAndAllocate(length) != 0)
    return false;
  for (size_t y = 0; y < height; ++y) {
    // Target row 0 takes the last source row, which is the top of the picture.
    const uint8_t *source = rows.data() + (height - 1 - y) * row_bytes;
    uint8_t *target = frame->buffer + y * width * 4;
    if (bytes_per_pixel == 4) {
      // 32-bit rows have no padding and are copied whole, so the bitmap's own alpha bytes are
      // kept.
      std::memcpy(target, source, width * 4);
      continue;
    }
    for (size_t x = 0; x < width; ++x) {
      std::memcpy(target + x * 4, source + x * 3, 3);
      target[x * 4 + 3] = 255;
    }
  }
  frame->SetLength(length);
  frame->width = static_cast<uint32_t>(width);
  frame->height = static_cast<uint32_t>(height);
  return true;
}

} // namespace webrtc
