// The host's 2D images and 2D surfaces, and the interface tables over them. Any thread; a surface
// is used by one thread at a time.
#ifndef PLATFORM_PEPPER_BROWSER_HOST_GRAPHICS_2D_H_
#define PLATFORM_PEPPER_BROWSER_HOST_GRAPHICS_2D_H_

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/pepper/c_interfaces.h"
#include "platform/pepper_browser/frame_presenter.h"
#include "platform/pepper_browser/resource_table.h"

namespace pepper_browser {

struct HostImageData : HostResource {
  PP_ImageDataFormat format = PP_IMAGEDATAFORMAT_RGBA_PREMUL;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels; // width * 4 bytes a row
};

struct HostGraphics2D : HostResource, PresentedSurface {
  int width = 0;
  int height = 0;
  bool opaque = false;
  std::atomic<float> scale{1.0f};
  std::mutex lock;
  // What the next flush shows: RGBA premultiplied, top row first.
  std::vector<uint8_t> contents;
};

const PPB_ImageData_1_0 *ImageDataTable();
const PPB_Graphics2D_1_0 *Graphics2DTable10();
const PPB_Graphics2D_1_1 *Graphics2DTable11();

} // namespace pepper_browser

#endif // PLATFORM_PEPPER_BROWSER_HOST_GRAPHICS_2D_H_
