#include "video/coding/round_mask.h"

#include <cmath>

namespace webrtc {
namespace {

constexpr int kBytesPerPixel = 4;
constexpr int kAlpha = 3;

class Mask {
public:
  Mask(uint8_t *pixels, int width, int height, int radius, int soft, double falloff)
      : pixels_(pixels), width_(width), height_(height),
        outer_(static_cast<int64_t>(radius) * radius),
        inner_(static_cast<int64_t>(radius - soft) * (radius - soft)), falloff_(falloff) {}

  // One pixel at squared distance `d2` from its corner's centre; returns the multiplier it
  // applied, or `kept` when it left the pixel alone.
  double Apply(int x, int y, int64_t d2, double kept) {
    if (d2 > outer_) {
      Scale(x, y, 0);
      return 0;
    }
    if (d2 > inner_) {
      const double multiplier = std::exp(-falloff_ * static_cast<double>(d2 - inner_));
      Scale(x, y, multiplier);
      return multiplier;
    }
    return kept;
  }
  // Corner pixels whose both distances lie well inside are skipped.
  bool Inside(int64_t dx2, int64_t dy2) const { return 2 * dx2 <= inner_ && 2 * dy2 <= inner_; }
  void Scale(int x, int y, double multiplier) {
    if (x < 0 || x >= width_ || y < 0 || y >= height_)
      return;
    uint8_t &alpha = pixels_[(static_cast<int64_t>(y) * width_ + x) * kBytesPerPixel + kAlpha];
    alpha = static_cast<uint8_t>(alpha * multiplier + 0.5);
  }

private:
  uint8_t *pixels_;
  int width_;
  int height_;
  int64_t outer_;
  int64_t inner_;
  double falloff_;
};

} // namespace

bool ApplyRoundMask(uint8_t *pixels, int width, int height, int radius, int soft, double falloff) {
  if (pixels == nullptr || width < 1 || height < 1 || radius < 1)
    return false;
  Mask mask(pixels, width, height, radius, soft, falloff);
  const int r = radius;
  // The corner bands: r rows at the top (dy = r .. 1) and at the bottom (dy = 1 .. r).
  for (int band = 0; band < 2; ++band) {
    for (int i = 0; i < r; ++i) {
      const bool top = band == 0;
      const int y = top ? i : height - r + i;
      const int64_t dy = top ? r - i : i + 1;
      double multiplier = 0;
      for (int j = 0; j < r; ++j) { // left corner, dx = r .. 1
        const int64_t dx = r - j;
        if (!mask.Inside(dx * dx, dy * dy))
          multiplier = mask.Apply(j, y, dx * dx + dy * dy, multiplier);
      }
      const double middle = multiplier;
      for (int j = 0; j < r; ++j) { // right corner, dx = 1 .. r
        const int64_t dx = j + 1;
        if (!mask.Inside(dx * dx, dy * dy))
          multiplier = mask.Apply(width - r + j, y, dx * dx + dy * dy, multiplier);
      }
      const bool scaled_row = top ? i <= soft : i >= r - soft;
      if (scaled_row)
        for (int x = r; x < width - r; ++x)
          mask.Scale(x, y, middle);
    }
  }
  // The rows between the bands: only the r outermost pixels of each side.
  for (int y = r; y < height - r; ++y) {
    for (int j = 0; j < r; ++j) {
      const int64_t left = r - j;
      mask.Apply(j, y, left * left + 1, 1);
      const int64_t right = j + 1;
      mask.Apply(width - r + j, y, right * right + 1, 1);
    }
  }
  return true;
}

} // namespace webrtc
