// The bitmap record behind the GDI object handles that both the GDI functions and the cursor
// functions hand out: 32-bit (or, for DIB sections, 24-bit) pixels from calloc in rows padded to
// 4 bytes, freed by DeleteObject.
#ifndef PLATFORM_USER32_GDI_OBJECT_H_
#define PLATFORM_USER32_GDI_OBJECT_H_

#include <cstdint>

struct HGDIOBJ__ {
  int width = 0;
  int height = 0;
  bool top_down = true;
  uint8_t *bits = nullptr;
  bool stock = false;
  int bits_per_pixel = 32;
};

#endif // PLATFORM_USER32_GDI_OBJECT_H_
