// Linux stand-in for the GDI functions screen capture calls, over the X server of the desktop
// functions: the screen's device context, memory device contexts, 32-bit DIB sections, and the
// source-copy blit from the screen as a read of the root window. Without a reachable X server
// there is no screen device context. Any thread.
#ifndef PLATFORM_GDI_WINGDI_H_
#define PLATFORM_GDI_WINGDI_H_

#include <cstdint>

#include "platform/user32/desktop.h"
#include "platform/user32/user32.h"

using LONG = int32_t;

struct RECT {
  LONG left, top, right, bottom;
};
struct SIZE {
  LONG cx, cy;
};

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
struct RGBQUAD {
  BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
};
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};
constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;

struct HDC__;
using HDC = HDC__ *;
using HANDLE = void *;
#define HGDI_ERROR (reinterpret_cast<HGDIOBJ>(-1))

constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD CAPTUREBLT = 0x40000000;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

// Null without a reachable X server.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// Top-down (negative height) or bottom-up 24- or 32-bit uncompressed sections only, rows padded
// to 4 bytes; the section handle must be null (no shared memory here).
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO *info, UINT usage, void **bits, HANDLE section,
                         DWORD offset);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
// From the screen context into the 32-bit bitmap selected in a memory context: the source
// rectangle in virtual-screen coordinates; parts outside the screen read as black.
BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int source_x,
            int source_y, DWORD raster_operation);
int GetDeviceCaps(HDC dc, int index);

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  uint16_t bmPlanes;
  uint16_t bmBitsPixel;
  void *bmBits;
};
// A bitmap's size; the number of bytes written, 0 on failure.
int GetObjectW(HGDIOBJ object, int size, void *out);
// `lines` rows from `start` at the bitmap's own depth (the header's bit count must match; rows
// padded to 4 bytes), top-down when the header's height is negative. The number of rows copied,
// 0 on failure.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void *bits, BITMAPINFO *info,
              UINT usage);

#endif // PLATFORM_GDI_WINGDI_H_
