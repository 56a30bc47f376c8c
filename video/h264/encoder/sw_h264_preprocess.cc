#include "video/h264/encoder/sw_h264_preprocess.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

struct LogTable {
  uint8_t value[256];
  LogTable() {
    for (int k = 0; k < 256; ++k) {
      int t = static_cast<int>(std::floor(16.0 * std::log2(static_cast<double>(k + 1))));
      // Guard the floating-point floor against landing just below an exact power.
      while (std::exp2((t + 1) / 16.0) <= k + 1)
        ++t;
      value[k] = static_cast<uint8_t>(t);
    }
  }
};

const LogTable &Table() {
  static const LogTable table;
  return table;
}

} // namespace

int32_t SwH264DenoiseLog(int32_t k) { return Table().value[k]; }

void SwH264DenoisePlane(const uint8_t *input, uint8_t *filtered, int32_t width, int32_t height,
                        int32_t input_stride, int32_t filtered_stride) {
  const size_t row_bytes = static_cast<size_t>(width);
  if (width < 5 || height < 5) {
    for (int32_t y = 0; y < height; ++y)
      memcpy(filtered + y * filtered_stride, input + y * input_stride, row_bytes);
    return;
  }
  const uint8_t *log = Table().value;
  // Two rows above the plane: the previous result of the row above, and the new row.
  uint8_t *previous_above = filtered - filtered_stride;
  uint8_t *result = filtered - 2 * filtered_stride;
  memcpy(previous_above, filtered, row_bytes);
  for (int32_t y = 1; y < height - 1; ++y) {
    const uint8_t *in = input + y * input_stride;
    const uint8_t *in_up = in - input_stride, *in_down = in + input_stride;
    const uint8_t *prev = filtered + y * filtered_stride;
    const uint8_t *prev_down = prev + filtered_stride;
    result[0] = in[0];
    result[width - 1] = in[width - 1];
    for (int32_t x = 1; x < width - 1; ++x) {
      const int32_t c = in[x], d = prev[x];
      const int32_t t = log[std::abs(c - d)];
      const int32_t sum_in = in[x - 1] + in[x + 1] + in_up[x] + in_down[x];
      const int32_t sum_prev = prev[x - 1] + prev[x + 1] + previous_above[x] + prev_down[x];
      const int32_t s = log[std::abs(sum_in - sum_prev) / 4];
      const int32_t spatial = 255 - 4 * s;
      const int64_t w = int64_t{255 - t} * (spatial > 0 ? spatial : 0);
      const int64_t value = (d * w + c * (65535 - w) + 32768) / 65536;
      result[x] = static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
    }
    memcpy(previous_above, prev, row_bytes);
    memcpy(filtered + y * filtered_stride, result, row_bytes);
  }
  memcpy(filtered, input, row_bytes);
  memcpy(filtered + (height - 1) * filtered_stride, input + (height - 1) * input_stride, row_bytes);
  for (int32_t y = 1; y < height - 1; ++y) {
    filtered[y * filtered_stride] = input[y * input_stride];
    filtered[y * filtered_stride + width - 1] = input[y * input_stride + width - 1];
  }
}

void SwH264ScalePlane(uint8_t *dst, int32_t dst_stride, int32_t dst_padded_height,
                      const uint8_t *src, int32_t src_stride, int32_t src_height,
                      int32_t dst_width, int32_t dst_height, int32_t src_width,
                      int32_t src_rows) {
  (void)src_height;
  const int32_t fy = static_cast<int32_t>((int64_t{src_rows} * 4096 / dst_height) & 0xFFFF);
  const int32_t fx = static_cast<int32_t>((int64_t{src_width} * 4096 / dst_width) & 0xFFFF);
  int32_t row_position = fy / 4;
  for (int32_t y = 0; y < dst_height; ++y, row_position += fy) {
    const int32_t iy = row_position >> 12, ay = row_position & 4095;
    const int32_t top_row = iy < src_rows ? iy : src_rows - 1;
    const int32_t bottom_row = top_row + 1 < src_rows ? top_row + 1 : top_row;
    const uint8_t *top = src + top_row * src_stride;
    const uint8_t *bottom = src + bottom_row * src_stride;
    uint8_t *out = dst + y * dst_stride;
    int32_t column_position = fx / 4;
    for (int32_t x = 0; x < dst_width; ++x, column_position += fx) {
      int32_t ix = column_position >> 12;
      const int32_t ax = column_position & 4095;
      if (ix > src_width - 1)
        ix = src_width - 1;
      const int32_t next = ix + 1 < src_width ? ix + 1 : ix;
      const int32_t h_top = (ax * top[next] + (4096 - ax) * top[ix]) >> 11;
      const int32_t h_bottom = (ax * bottom[next] + (4096 - ax) * bottom[ix]) >> 11;
      out[x] = static_cast<uint8_t>(((4096 - ay) * h_top + ay * h_bottom + 4096) >> 13);
    }
    if (dst_stride > dst_width)
      memset(out + dst_width, out[dst_width - 1], static_cast<size_t>(dst_stride - dst_width));
  }
  for (int32_t y = dst_height; y < dst_padded_height; ++y)
    memcpy(dst + y * dst_stride, dst + (dst_height - 1) * dst_stride, static_cast<size_t>(dst_stride));
}
