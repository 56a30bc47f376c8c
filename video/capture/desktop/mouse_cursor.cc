#include "video/capture/desktop/mouse_cursor.h"

#include <cstring>

namespace webrtc {
namespace {

constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr uint32_t kOpaqueBlack = 0xFF000000;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFF;

bool IsOpaqueBlack(const std::vector<uint32_t> &image, int width, int height, int x, int y) {
  return x >= 0 && y >= 0 && x < width && y < height &&
         image[static_cast<size_t>(y) * width + x] == kOpaqueBlack;
}

} // namespace

std::unique_ptr<MouseCursor> BuildMouseCursor(const std::vector<uint32_t> &mask,
                                              const std::vector<uint32_t> &colour, int width,
                                              int mask_height, const DesktopVector &hotspot) {
  if (width <= 0 || mask_height <= 0 ||
      mask.size() != static_cast<size_t>(width) * static_cast<size_t>(mask_height))
    return nullptr;
  const bool monochrome = colour.empty();
  if (!monochrome && colour.size() != mask.size())
    return nullptr;
  const int height = monochrome ? mask_height / 2 : mask_height;
  if (height <= 0)
    return nullptr;
  const size_t pixels = static_cast<size_t>(width) * height;
  std::vector<uint32_t> image(pixels);
  bool has_alpha = false;
  if (monochrome) {
    std::memcpy(image.data(), mask.data() + pixels, pixels * sizeof(uint32_t));
  } else {
    image = colour;
    for (uint32_t pixel : image)
      has_alpha |= (pixel >> 24) != 0;
  }
  if (!has_alpha) {
    bool needs_outline = false;
    for (size_t i = 0; i < pixels; ++i) {
      if (mask[i] != kWhite) {
        image[i] ^= 0xFF000000;
      } else if (image[i] != 0) {
        image[i] = kOpaqueBlack;
        needs_outline = true;
      } else {
        image[i] = 0;
      }
    }
    if (needs_outline)
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          uint32_t &pixel = image[static_cast<size_t>(y) * width + x];
          if (pixel == 0 && (IsOpaqueBlack(image, width, height, x, y - 1) ||
                             IsOpaqueBlack(image, width, height, x, y + 1) ||
                             IsOpaqueBlack(image, width, height, x - 1, y) ||
                             IsOpaqueBlack(image, width, height, x + 1, y)))
            pixel = kOpaqueWhite;
        }
  }
  auto frame = std::make_unique<BasicDesktopFrame>(DesktopSize(width, height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint32_t pixel = image[static_cast<size_t>(y) * width + x];
      const uint32_t alpha = pixel >> 24;
      uint8_t *out = frame->GetFrameDataAtPos(DesktopVector(x, y));
      out[0] = static_cast<uint8_t>((pixel & 0xFF) * alpha / 255);
      out[1] = static_cast<uint8_t>(((pixel >> 8) & 0xFF) * alpha / 255);
      out[2] = static_cast<uint8_t>(((pixel >> 16) & 0xFF) * alpha / 255);
      out[3] = static_cast<uint8_t>(alpha);
    }
  return std::make_unique<MouseCursor>(std::move(frame), hotspot);
}

} // namespace webrtc
