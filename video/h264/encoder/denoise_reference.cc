/*
 * Blends each inner sample with the previous result, using a weight taken from the change in the
 * sample itself and in the sum of its four neighbours; border samples lack a neighbour and are
 * copied.
 */
#include "video/h264/encoder/denoise_reference.h"

#include <algorithm>
#include <cstdlib>

#include "video/h264/encoder/sw_h264_preprocess.h"

std::vector<uint8_t> DenoiseReference(const std::vector<uint8_t> &input, int input_stride,
                                      const std::vector<uint8_t> &previous, int width, int height) {
  std::vector<uint8_t> out(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int c = input[y * input_stride + x];
      if (x == 0 || y == 0 || x == width - 1 || y == height - 1) {
        out[y * width + x] = static_cast<uint8_t>(c);
        continue;
      }
      const int d = previous[y * width + x];
      const int sum_in = input[y * input_stride + x - 1] + input[y * input_stride + x + 1] +
                         input[(y - 1) * input_stride + x] + input[(y + 1) * input_stride + x];
      const int sum_prev = previous[y * width + x - 1] + previous[y * width + x + 1] +
                           previous[(y - 1) * width + x] + previous[(y + 1) * width + x];
      const int t = SwH264DenoiseLog(std::abs(c - d));
      const int s = SwH264DenoiseLog(std::abs(sum_in - sum_prev) / 4);
      // From s = 64 on, 255 - 4 * s is negative, so the clamp makes w 0 and the input sample
      // passes unchanged.
      const long long w = (255LL - t) * std::max(0, 255 - 4 * s);
      // The weights add up to 65535 but the divisor is 65536; with 32768 added, d equal to c still
      // returns c.
      out[y * width + x] = static_cast<uint8_t>((d * w + c * (65535 - w) + 32768) / 65536);
    }
  }
  return out;
}
