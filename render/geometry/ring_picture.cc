#include "render/geometry/ring_picture.h"

#include <algorithm>
#include <cstddef>

namespace webrtc {
namespace {

struct Ring {
  float radius;
  float inner;
  float rgb[3];
  float alpha;
};

// Straight-alpha "over" of a colour with coverage `alpha` onto one pixel.
void Over(uint8_t *pixel, const float rgb[3], float alpha) {
  const float dst_alpha = pixel[3] / 255.0f;
  const float out_alpha = alpha + dst_alpha * (1 - alpha);
  if (out_alpha <= 0) {
    return;
  }
  for (int c = 0; c < 3; ++c) {
    const float value = (rgb[c] * alpha + pixel[c] * dst_alpha * (1 - alpha)) / out_alpha;
    pixel[c] = static_cast<uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f));
  }
  pixel[3] = static_cast<uint8_t>(std::clamp(out_alpha * 255 + 0.5f, 0.0f, 255.0f));
}

} // namespace

std::vector<uint8_t> RenderRingPicture(const RingParameters &rings, int32_t elapsed_ms) {
  const size_t width = rings.width;
  const size_t height = rings.height;
  std::vector<uint8_t> picture(width * height * 4, 0);
  const uint32_t entries = std::min<uint32_t>(
      rings.table_length,
      static_cast<uint32_t>(std::min(rings.colours.size(), rings.scales.size())));
  if (picture.empty() || entries == 0) {
    return picture;
  }
  const uint32_t t = static_cast<uint32_t>(std::max(elapsed_ms, 0));
  const uint64_t lifetime = static_cast<uint64_t>(entries) * kRingTableStepMs;

  // Rings older than the tables are finished: start with the oldest one still alive.
  std::vector<Ring> alive;
  const uint32_t period = rings.period_ms;
  const uint32_t newest = period == 0 ? 0 : t / period;
  const uint32_t oldest =
      period == 0 || t < lifetime ? 0 : static_cast<uint32_t>((t - lifetime) / period);
  for (uint32_t i = oldest; i <= newest; ++i) {
    const uint64_t born = static_cast<uint64_t>(i) * period;
    const uint64_t age = t > born ? t - born : 0;
    if (age >= lifetime) {
      continue;
    }
    const size_t index = static_cast<size_t>(age / kRingTableStepMs);
    const float scale = rings.scales[index];
    const float ring_w = static_cast<float>(width) * scale;
    const float ring_h = static_cast<float>(height) * scale;
    if (!(ring_w > 0) || !(ring_h > 0)) {
      continue;
    }
    const uint32_t colour = rings.colours[index];
    Ring ring;
    ring.radius = std::min(ring_w, ring_h) * 0.5f;
    ring.inner = ring.radius < 4 ? 0 : ring.radius - 3;
    ring.rgb[0] = static_cast<float>((colour >> 24) & 0xFF);
    ring.rgb[1] = static_cast<float>((colour >> 16) & 0xFF);
    ring.rgb[2] = static_cast<float>((colour >> 8) & 0xFF);
    ring.alpha = static_cast<float>(colour & 0xFF) / 255.0f;
    alive.push_back(ring);
  }

  // The top-left quarter, then mirrored to the right and to the bottom.
  const size_t half_w = (width + 1) / 2;
  const size_t half_h = (height + 1) / 2;
  const float centre_x = static_cast<float>(width) * 0.5f;
  const float centre_y = static_cast<float>(height) * 0.5f;
  for (size_t y = 0; y < half_h; ++y) {
    for (size_t x = 0; x < half_w; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - centre_x;
      const float dy = static_cast<float>(y) + 0.5f - centre_y;
      const float distance2 = dx * dx + dy * dy;
      uint8_t *pixel = &picture[(y * width + x) * 4];
      for (const Ring &ring : alive) {
        const float outer2 = ring.radius * ring.radius;
        const float inner2 = ring.inner * ring.inner;
        if (distance2 >= outer2) {
          continue;
        }
        const float share = distance2 <= inner2 ? 1.0f : (outer2 - distance2) / (outer2 - inner2);
        Over(pixel, ring.rgb, ring.alpha * share);
      }
      std::copy(pixel, pixel + 4, &picture[(y * width + (width - 1 - x)) * 4]);
    }
  }
  for (size_t y = 0; y < half_h; ++y) {
    std::copy(&picture[y * width * 4], &picture[(y + 1) * width * 4],
              &picture[(height - 1 - y) * width * 4]);
  }
  return picture;
}

} // namespace webrtc
