/*
 * One general triple loop serves different layouts through its strides, and the fixed 6 x 6 form
 * calls it and then scales the result down; `out` must not overlap the inputs, which later
 * elements still read.
 */
#include "audio/codecs/isac/matrix_products.h"

#include "audio/codecs/fixed_point.h"

namespace webrtc {

void IsacDsp_MatrixProductA(const int16_t *matrix, const int32_t *data, int32_t *out,
                            const IsacMatrixShape &shape, int shift) {
  for (int row = 0; row < shape.rows; ++row) {
    for (int column = 0; column < shape.columns; ++column) {
      int64_t sum = 0;
      for (int t = 0; t < shape.inner; ++t) {
        const int64_t coefficient =
            matrix[row * shape.matrixRowStride + t * shape.matrixInnerStride];
        const int64_t value = fixed_point::ShiftLeftSat(
            data[t * shape.dataInnerStride + column * shape.dataColumnStride], shift);
        // Each term is floored before summing, so a product of -1 contributes -1, not 0.
        sum += (coefficient * value) >> 16;
      }
      out[row * shape.outRowStride + column * shape.outColumnStride] = fixed_point::Sat32(sum);
    }
  }
}

void IsacDsp_MatrixProductB(const int16_t matrix[36], const int32_t data[12], int32_t out[12],
                            int shift) {
  const IsacMatrixShape shape = {6, 2, 6, 6, 1, 2, 1, 2, 1};
  IsacDsp_MatrixProductA(matrix, data, out, shape, shift);
  // Shifting after the saturation bounds every result to 29 bits.
  for (int i = 0; i < 12; ++i) {
    out[i] >>= 3;
  }
}

} // namespace webrtc
