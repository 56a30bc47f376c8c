// The iSAC shape and gain transforms: Q15 coefficient matrices applied to 32-bit data, each
// product taken as (coefficient * (data << shift)) >> 16. Pure functions.
#ifndef AUDIO_CODECS_ISAC_MATRIX_PRODUCTS_H_
#define AUDIO_CODECS_ISAC_MATRIX_PRODUCTS_H_

#include <cstdint>

namespace webrtc {

// Where each operand's elements lie: element (row, column) of a product's output is
// out[row * outRowStride + column * outColumnStride]; its sum runs over `inner` terms
// matrix[row * matrixRowStride + t * matrixInnerStride] times
// data[t * dataInnerStride + column * dataColumnStride].
struct IsacMatrixShape {
  int rows;
  int columns;
  int inner;
  int matrixRowStride;
  int matrixInnerStride;
  int dataInnerStride;
  int dataColumnStride;
  int outRowStride;
  int outColumnStride;
};

// Sums saturate to 32 bits.
void IsacDsp_MatrixProductA(const int16_t *matrix, const int32_t *data, int32_t *out,
                            const IsacMatrixShape &shape, int shift);
// A 6 x 6 matrix (row-major) times two interleaved 6-vectors (data[2t + v]); each sum is then
// shifted right by 3 into out[2 * row + v].
void IsacDsp_MatrixProductB(const int16_t matrix[36], const int32_t data[12], int32_t out[12],
                            int shift);

} // namespace webrtc

#endif // AUDIO_CODECS_ISAC_MATRIX_PRODUCTS_H_
