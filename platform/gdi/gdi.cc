/*
 * Answers a small set of GDI calls by reading the X root window into bitmaps held in heap memory.
 * A capture obtains the screen context, creates a memory context and a DIB section, selects the
 * section into the context and blits. The pixels then lie in the section's buffer, from which
 * GetDIBits can copy rows out. Screen reads run inside WithDisplay, and a shared-memory image is
 * kept between them to speed up repeated reads of one size. Contexts and bitmaps are separate
 * allocations, each with its own delete call.
 */
#include "platform/gdi/wingdi.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include "platform/user32/desktop.h"
#include "platform/user32/gdi_object.h"

struct HDC__ {
  bool screen = false;
  HGDIOBJ selected = nullptr;
};

namespace {

// Selected in every new memory context, so the first SelectObject has a non-null previous object
// to return. BitBlt will not draw into a stock bitmap and DeleteObject will not free one.
HGDIOBJ__ kStockBitmap{1, 1, true, nullptr, true};
HDC__ kScreenDc{true, nullptr};

int ScreenDpi(bool horizontal) {
  int dpi = 96;
  user32_desktop::WithDisplay([&](const user32_desktop::XAccess &x) {
    Display *display = static_cast<Display *>(x.display);
    const int screen = DefaultScreen(display);
    const int pixels = horizontal ? DisplayWidth(display, screen) : DisplayHeight(display, screen);
    const int millimetres =
        horizontal ? DisplayWidthMM(display, screen) : DisplayHeightMM(display, screen);
    // Dots per inch are pixels * 25.4 / millimetres, done in integers and rounded to nearest: 1920
    // pixels over 510 mm is 95.6 and gives 96. A screen that reports no physical size keeps the
    // default of 96, as does an unreachable display.
    if (millimetres > 0)
      dpi = static_cast<int>((pixels * 254L + millimetres * 5L) / (millimetres * 10L));
  });
  return dpi;
}

// One shared-memory image of the last size read, kept for the next reads of that size; used under
// the connection's lock only.
struct ShmImage {
  XImage *image = nullptr;
  XShmSegmentInfo segment{};
  Display *display = nullptr;
};
ShmImage shm_image;

void DropShmImage() {
  if (shm_image.image == nullptr)
    return;
  // The server lets go of the segment before this process unmaps it. XDestroyImage frees only the
  // image structure here, since the pixels belong to the segment, so shmdt has to follow
  // separately.
  XShmDetach(shm_image.display, &shm_image.segment);
  XDestroyImage(shm_image.image);
  shmdt(shm_image.segment.shmaddr);
  shm_image = ShmImage();
}

// Fits the listener's signature; the argument is not needed because the cached image remembers its
// own display. Detaching needs a display that is still open.
void DropShmImageOf(void *) { DropShmImage(); }

// The root's pixels of the rectangle through shared memory; null when XShm cannot be used.
XImage *ReadWithShm(Display *display, Window root, int x, int y, int width, int height) {
  if (!XShmQueryExtension(display))
    return nullptr;
  // A cached image serves only its own display and exact size; a read of another size replaces it,
  // so alternating between two sizes rebuilds the segment each time.
  if (shm_image.image == nullptr || shm_image.display != display ||
      shm_image.image->width != width || shm_image.image->height != height) {
    DropShmImage();
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, root, &attributes))
      return nullptr;
    XImage *image = XShmCreateImage(
        display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, nullptr,
        &shm_image.segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (image == nullptr)
      return nullptr;
    shm_image.segment.shmid =
        shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
    if (shm_image.segment.shmid < 0) {
      XDestroyImage(image);
      return nullptr;
    }
    shm_image.segment.shmaddr = image->data =
        static_cast<char *>(shmat(shm_image.segment.shmid, nullptr, 0));
    // Marked for removal at once, so the kernel frees the segment when the last process detaches,
    // even after a crash. Linux still lets a marked segment be attached by id while someone holds
    // it, which the XShmAttach below relies on.
    shmctl(shm_image.segment.shmid, IPC_RMID, nullptr);
    shm_image.segment.readOnly = False;
    if (shm_image.segment.shmaddr == reinterpret_cast<char *>(-1) ||
        !XShmAttach(display, &shm_image.segment)) {
      image->data = nullptr;
      XDestroyImage(image);
      shm_image = ShmImage();
      return nullptr;
    }
    shm_image.image = image;
    shm_image.display = display;
  }
  // A failed read returns null but keeps the cached image; the caller then falls back to
  // XGetImage.
  if (!XShmGetImage(display, root, shm_image.image, x, y, AllPlanes))
    return nullptr;
  return shm_image.image;
}

// The 8 high bits of the channel under `mask`.
uint8_t Channel(unsigned long pixel, unsigned long mask) {
  // Counting the trailing zeros of 0 is undefined, so an absent channel leaves early.
  if (mask == 0)
    return 0;
  unsigned long value = (pixel & mask) >> __builtin_ctzl(mask);
  int bits = __builtin_popcountl(mask);
  // Wide channels lose their low bits, narrow ones are shifted up: a full 5-bit channel of 31
  // becomes 248, a full 10-bit one of 1023 becomes 255.
  return static_cast<uint8_t>(bits >= 8 ? value >> (bits - 8) : value << (8 - bits));
}

// DIB rows are padded to whole 32-bit words.
size_t RowBytes(int width, int bits_per_pixel) {
  // Three pixels at 24 bits are 72 bits: (72 + 31) / 32 is 3 words, so 12 bytes for 9 bytes of
  // pixels.
  return (static_cast<size_t>(width) * bits_per_pixel + 31) / 32 * 4;
}

} // namespace

HDC GetDC(HWND window) {
  if (window != nullptr)
    return nullptr;
  // The static initializer registers the listener once, however many threads call, and before this
  // function has handed out a screen context to blit from.
  static const bool listening = (user32_desktop::SetClosingListener(&DropShmImageOf), true);
  (void)listening;
  const bool reachable = user32_desktop::WithDisplay([](const user32_desktop::XAccess &) {});
  return reachable ? &kScreenDc : nullptr;
}

int ReleaseDC(HWND, HDC dc) { return dc == &kScreenDc ? 1 : 0; }

HDC CreateCompatibleDC(HDC) {
  HDC dc = new HDC__();
  dc->selected = &kStockBitmap;
  return dc;
}

BOOL DeleteDC(HDC dc) {
  // The selected bitmap is only borrowed and outlives the context; the shared screen context is
  // never deleted.
  if (dc == nullptr || dc == &kScreenDc)
    return 0;
  delete dc;
  return 1;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO *info, UINT usage, void **bits, HANDLE section,
                         DWORD) {
  if (info == nullptr || bits == nullptr || usage != DIB_RGB_COLORS || section != nullptr)
    return nullptr;
  const BITMAPINFOHEADER &header = info->bmiHeader;
  if ((header.biBitCount != 24 && header.biBitCount != 32) || header.biCompression != BI_RGB ||
      header.biWidth <= 0 || header.biHeight == 0 || header.biWidth > 16384 ||
      std::abs(header.biHeight) > 16384)
    return nullptr;
  HGDIOBJ bitmap = new HGDIOBJ__();
  bitmap->width = header.biWidth;
  bitmap->height = std::abs(header.biHeight);
  // The sign of the height carries the row order: -1080 becomes a height of 1080 with the top row
  // stored first.
  bitmap->top_down = header.biHeight < 0;
  bitmap->bits_per_pixel = header.biBitCount;
  // Zeroed, so a new section starts black. The caller gets this pointer too, but the bitmap owns
  // it until DeleteObject.
  bitmap->bits = static_cast<uint8_t *>(
      std::calloc(RowBytes(bitmap->width, bitmap->bits_per_pixel), bitmap->height));
  if (bitmap->bits == nullptr) {
    delete bitmap;
    return nullptr;
  }
  *bits = bitmap->bits;
  return bitmap;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  if (dc == nullptr || dc == &kScreenDc || object == nullptr)
    return nullptr;
  HGDIOBJ previous = dc->selected;
  dc->selected = object;
  return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
  if (object == nullptr || object->stock)
    return 0;
  // A context keeps the bare pointer to its selected bitmap, so select the previous object back
  // before deleting this one.
  std::free(object->bits);
  delete object;
  return 1;
}

BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int source_x,
            int source_y, DWORD raster_operation) {
  // The mask drops flags above the operation code: SRCCOPY with CAPTUREBLT is 0x40CC0020 and still
  // passes.
  if (destination == nullptr || source != &kScreenDc || (raster_operation & 0xFFFFFF) != SRCCOPY)
    return 0;
  HGDIOBJ bitmap = destination->selected;
  // A target rectangle reaching outside the bitmap is refused, not clipped; only the source side
  // is clipped, further down.
  if (bitmap == nullptr || bitmap->stock || bitmap->bits_per_pixel != 32 || width <= 0 ||
      height <= 0 || x < 0 || y < 0 || x + width > bitmap->width || y + height > bitmap->height)
    return 0;
  bool copied = false;
  const bool reachable = user32_desktop::WithDisplay([&](const user32_desktop::XAccess &access) {
    Display *display = static_cast<Display *>(access.display);
    XWindowAttributes root;
    if (!XGetWindowAttributes(display, access.root, &root))
      return;
    // Only the part of the source inside the root window can be read.
    const int left = std::max(source_x, 0);
    const int top = std::max(source_y, 0);
    const int right = std::min(source_x + width, root.width);
    const int bottom = std::min(source_y + height, root.height);
    // When clipping cut something off, the whole target rectangle is blackened first and the
    // visible part is then drawn over it.
    if (left != source_x || top != source_y || right != source_x + width ||
        bottom != source_y + height) {
      for (int row = 0; row < height; ++row) {
        const int target_row = bitmap->top_down ? y + row : bitmap->height - 1 - (y + row);
        std::memset(bitmap->bits + (static_cast<size_t>(target_row) * bitmap->width + x) * 4, 0,
                    static_cast<size_t>(width) * 4);
      }
    }
    // Nothing of the source is on the screen: the black rectangle is the complete result, so this
    // counts as success.
    if (left >= right || top >= bottom) {
      copied = true;
      return;
    }
    // The shared image is cached and the next read overwrites it, so its pixels must be copied out
    // before the lock is released.
    XImage *shared = ReadWithShm(display, access.root, left, top, right - left, bottom - top);
    XImage *image =
        shared != nullptr
            ? shared
            : XGetImage(display, access.root, left, top, static_cast<unsigned>(right - left),
                        static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
    if (image == nullptr)
      return;
    const bool packed32 = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
    for (int row = 0; row < bottom - top; ++row) {
      // Shifted by what was clipped: with source_y -100 and y 0, top is 0 and the first row read
      // lands on row 100. Bottom-up bitmaps then mirror it, row 0 of 4 being stored as row 3.
      const int target_y = y + (top - source_y) + row;
      const int target_row = bitmap->top_down ? target_y : bitmap->height - 1 - target_y;
      uint8_t *target =
          bitmap->bits +
          (static_cast<size_t>(target_row) * bitmap->width + x + (left - source_x)) * 4;
      if (packed32) {
        // The fourth byte is the server's padding, as GDI's is: nobody reads it as alpha.
        std::memcpy(target, image->data + static_cast<size_t>(row) * image->bytes_per_line,
                    static_cast<size_t>(right - left) * 4);
      } else {
        for (int col = 0; col < right - left; ++col) {
          const unsigned long pixel = XGetPixel(image, col, row);
          target[col * 4 + 0] = Channel(pixel, image->blue_mask);
          target[col * 4 + 1] = Channel(pixel, image->green_mask);
          target[col * 4 + 2] = Channel(pixel, image->red_mask);
          target[col * 4 + 3] = 0;
        }
      }
    }
    // Only XGetImage's result is owned here; the shared one stays cached.
    if (image != shared)
      XDestroyImage(image);
    copied = true;
  });
  return reachable && copied && !user32_desktop::LastCallFailed();
}

int GetDeviceCaps(HDC dc, int index) {
  if (dc == nullptr)
    return 0;
  // Both kinds of context report the screen's resolution.
  if (index == LOGPIXELSX)
    return ScreenDpi(true);
  if (index == LOGPIXELSY)
    return ScreenDpi(false);
  return 0;
}

int GetObjectW(HGDIOBJ object, int size, void *out) {
  if (object == nullptr || out == nullptr || size < static_cast<int>(sizeof(BITMAP)))
    return 0;
  BITMAP *bitmap = static_cast<BITMAP *>(out);
  *bitmap = BITMAP{};
  bitmap->bmWidth = object->width;
  bitmap->bmHeight = object->height;
  bitmap->bmWidthBytes = static_cast<LONG>(RowBytes(object->width, object->bits_per_pixel));
  bitmap->bmPlanes = 1;
  bitmap->bmBitsPixel = static_cast<uint16_t>(object->bits_per_pixel);
  bitmap->bmBits = object->bits;
  return static_cast<int>(sizeof(BITMAP));
}

int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void *bits, BITMAPINFO *info,
              UINT usage) {
  if (dc == nullptr || bitmap == nullptr || bitmap->bits == nullptr || bits == nullptr ||
      info == nullptr || usage != DIB_RGB_COLORS)
    return 0;
  const BITMAPINFOHEADER &header = info->bmiHeader;
  // No scaling or depth conversion is done, so width and bit count must equal the bitmap's and the
  // requested rows must exist in both.
  if (header.biBitCount != bitmap->bits_per_pixel || header.biWidth != bitmap->width ||
      std::abs(header.biHeight) < static_cast<LONG>(start + lines) ||
      static_cast<int>(start + lines) > bitmap->height)
    return 0;
  const bool top_down = header.biHeight < 0;
  uint8_t *out = static_cast<uint8_t *>(bits);
  const size_t row_bytes = RowBytes(bitmap->width, bitmap->bits_per_pixel);
  for (UINT line = 0; line < lines; ++line) {
    // Line numbers count from the bitmap's top for top-down requests, from its bottom otherwise.
    const int picture_row = top_down ? static_cast<int>(start + line)
                                     : bitmap->height - 1 - static_cast<int>(start + line);
    const int stored_row = bitmap->top_down ? picture_row : bitmap->height - 1 - picture_row;
    std::memcpy(out + line * row_bytes, bitmap->bits + static_cast<size_t>(stored_row) * row_bytes,
                row_bytes);
  }
  return static_cast<int>(lines);
}
