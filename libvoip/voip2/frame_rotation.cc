#include "libvoip/voip2/frame_rotation.h"

#include <algorithm>

namespace voip2 {
namespace {

struct Plane {
  size_t offset;
  uint32_t width;
  uint32_t height;
};

// Copies one plane, sending source (x, y) to its place after turning `degrees` clockwise.
void RotatePlane(const uint8_t *source, const Plane &plane, int degrees, uint8_t *target) {
  const uint32_t w = plane.width;
  const uint32_t h = plane.height;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      size_t to = 0;
      if (degrees == 90)
        to = static_cast<size_t>(x) * h + (h - 1 - y);
      else if (degrees == 180)
        to = static_cast<size_t>(h - 1 - y) * w + (w - 1 - x);
      else if (degrees == 270)
        to = static_cast<size_t>(w - 1 - x) * h + y;
      else
        to = static_cast<size_t>(y) * w + x;
      target[to] = source[static_cast<size_t>(y) * w + x];
    }
  }
}

uint8_t Clamp(int value) { return static_cast<uint8_t>(std::min(255, std::max(0, value))); }

} // namespace

size_t I420Size(uint32_t width, uint32_t height) {
  const size_t chroma = static_cast<size_t>((width + 1) / 2) * ((height + 1) / 2);
  return static_cast<size_t>(width) * height + 2 * chroma;
}

webrtc::VideoFrame RotateToUpright(const webrtc::VideoFrame &frame) {
  const int degrees = ((frame.rotation % 360) + 360) % 360;
  if (degrees % 90 != 0 || frame.length < I420Size(frame.width, frame.height))
    return {};
  webrtc::VideoFrame upright;
  upright.preview_only = frame.preview_only;
  const bool turned = degrees == 90 || degrees == 270;
  upright.width = turned ? frame.height : frame.width;
  upright.height = turned ? frame.width : frame.height;
  const uint32_t size = static_cast<uint32_t>(I420Size(frame.width, frame.height));
  if (upright.VerifyAndAllocate(size) != 0)
    return {};
  upright.SetLength(size);
  const uint32_t chroma_w = (frame.width + 1) / 2;
  const uint32_t chroma_h = (frame.height + 1) / 2;
  const size_t luma = static_cast<size_t>(frame.width) * frame.height;
  const size_t chroma = static_cast<size_t>(chroma_w) * chroma_h;
  for (const Plane &plane : {Plane{0, frame.width, frame.height}, Plane{luma, chroma_w, chroma_h},
                             Plane{luma + chroma, chroma_w, chroma_h}})
    RotatePlane(frame.buffer + plane.offset, plane, degrees, upright.buffer + plane.offset);
  return upright;
}

std::vector<uint8_t> ConvertI420To16bpp(const webrtc::VideoFrame &frame) {
  if (frame.length < I420Size(frame.width, frame.height))
    return {};
  const uint32_t chroma_w = (frame.width + 1) / 2;
  const size_t luma = static_cast<size_t>(frame.width) * frame.height;
  const size_t chroma = static_cast<size_t>(chroma_w) * ((frame.height + 1) / 2);
  const uint8_t *y_plane = frame.buffer;
  const uint8_t *u_plane = y_plane + luma;
  const uint8_t *v_plane = u_plane + chroma;
  std::vector<uint8_t> pixels(luma * 2);
  for (uint32_t y = 0; y < frame.height; ++y) {
    for (uint32_t x = 0; x < frame.width; ++x) {
      const size_t at = static_cast<size_t>(y) * frame.width + x;
      const size_t chroma_at = static_cast<size_t>(y / 2) * chroma_w + x / 2;
      // BT.601 studio range, fixed point with 8 fraction bits.
      const int c = y_plane[at] - 16;
      const int d = u_plane[chroma_at] - 128;
      const int e = v_plane[chroma_at] - 128;
      const uint8_t r = Clamp((298 * c + 409 * e + 128) >> 8);
      const uint8_t g = Clamp((298 * c - 100 * d - 208 * e + 128) >> 8);
      const uint8_t b = Clamp((298 * c + 516 * d + 128) >> 8);
      const uint16_t rgb565 = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
      pixels[at * 2] = static_cast<uint8_t>(rgb565 & 0xFF);
      pixels[at * 2 + 1] = static_cast<uint8_t>(rgb565 >> 8);
    }
  }
  return pixels;
}

} // namespace voip2
