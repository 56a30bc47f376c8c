/*
 * Picks even picture sizes with integer results, so that I420's half-size chroma planes come out
 * whole. FitToAspectRatio keeps the limiting side and derives the other, while ChooseScaledSize
 * tries fixed scales against a pixel count. DownToEven does the final rounding for all of them,
 * and adding 1 before it turns rounding down into rounding up.
 */
#include "video/coding/picture_size.h"

#include <cstdlib>

namespace webrtc {

uint32_t DownToEven(uint64_t value) { return static_cast<uint32_t>(value & ~uint64_t{1}); }

void FitToAspectRatio(uint32_t width, uint32_t height, uint32_t aspect_width,
                      uint32_t aspect_height, uint32_t *out_width, uint32_t *out_height) {
  *out_width = width;
  *out_height = height;
  // Cross-multiplying in 64 bits compares the ratios exactly, without float rounding or overflow.
  if (aspect_width == 0 || aspect_height == 0 ||
      uint64_t{height} * aspect_width == uint64_t{width} * aspect_height)
    return;
  const float aspect = static_cast<float>(aspect_width) / static_cast<float>(aspect_height);
  const float picture = static_cast<float>(width) / static_cast<float>(height);
  // The wanted shape is at least as wide as the picture, so the width limits and the height
  // shrinks.
  if (aspect >= picture) {
    *out_width = DownToEven(width);
    // 640 x 480 to 16:9: 640 * 9 / 16 + 1 = 361, rounded down to 360.
    const uint64_t fitted = uint64_t{*out_width} * aspect_height / aspect_width + 1;
    *out_height = DownToEven(fitted > height ? height : fitted);
  } else {
    *out_height = DownToEven(height);
    const uint64_t fitted = uint64_t{*out_height} * aspect_width / aspect_height + 1;
    *out_width = DownToEven(fitted > width ? width : fitted);
  }
}

void ChooseScaledSize(uint32_t width, uint32_t height, uint32_t target_pixels, uint32_t *out_width,
                      uint32_t *out_height) {
  static constexpr float kScales[] = {1.0f, 0.75f, 0.5f, 0.25f, 0.125f};
  uint32_t best_width = width;
  uint32_t best_height = height;
  // A target above twice the full area is beaten by no scale, which leaves the original size in
  // place.
  int64_t best_error = int64_t{width} * height;
  for (float scale : kScales) {
    const auto w = static_cast<uint32_t>(static_cast<float>(width) * scale);
    const auto h = static_cast<uint32_t>(static_cast<float>(height) * scale);
    const int64_t error = std::llabs(int64_t{w} * h - int64_t{target_pixels});
    if (error < best_error) {
      best_error = error;
      best_width = w;
      best_height = h;
    }
  }
  *out_width = DownToEven(uint64_t{best_width} + 1);
  *out_height = DownToEven(uint64_t{best_height} + 1);
}

uint32_t RoundUpToEven(uint32_t value, uint32_t limit) {
  const uint32_t rounded = DownToEven(uint64_t{value} + 1);
  return rounded > limit ? DownToEven(limit) : rounded;
}

} // namespace webrtc
