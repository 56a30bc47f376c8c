#include "testing/test_pattern.h"

#include <cmath>

namespace webrtc {

VideoFrame TestPatternFrame(uint32_t width, uint32_t height, uint32_t index) {
  VideoFrame frame(kVideoI420);
  const uint32_t size = I420BufferSize(width, height);
  frame.VerifyAndAllocate(size);
  frame.SetLength(size);
  frame.width = width;
  frame.height = height;
  frame.timestamp = index * 3000;
  frame.time_ms = index * 33;
  uint8_t *y = frame.buffer;
  const uint32_t shift = index * 3;
  for (uint32_t row = 0; row < height; ++row)
    for (uint32_t column = 0; column < width; ++column) {
      const uint32_t x = column + shift;
      const bool in_box = ((x / 24) + (row / 24)) % 2 == 0;
      y[row * width + column] = static_cast<uint8_t>(in_box ? 40 + (x + row) % 64 : 180 + row % 48);
    }
  uint8_t *u = y + width * height;
  uint8_t *v = u + (width / 2) * (height / 2);
  for (uint32_t row = 0; row < height / 2; ++row)
    for (uint32_t column = 0; column < width / 2; ++column) {
      u[row * (width / 2) + column] = static_cast<uint8_t>(96 + (column + shift / 2) % 64);
      v[row * (width / 2) + column] = static_cast<uint8_t>(160 - row % 64);
    }
  return frame;
}

double I420Psnr(const VideoFrame &a, const VideoFrame &b) {
  const uint32_t size = I420BufferSize(a.width, a.height);
  if (a.width != b.width || a.height != b.height || a.length < size || b.length < size)
    return 0;
  double squared_error = 0;
  for (uint32_t i = 0; i < size; ++i) {
    const double difference = static_cast<double>(a.buffer[i]) - b.buffer[i];
    squared_error += difference * difference;
  }
  if (squared_error == 0)
    return 99;
  return 10 * std::log10(255.0 * 255.0 * size / squared_error);
}

} // namespace webrtc
