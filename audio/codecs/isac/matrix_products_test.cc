#include "audio/codecs/isac/matrix_products.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace webrtc {
namespace {

// The double-precision product of the same operands: sum of c / 65536 * data * 2^shift.
double Reference(const std::vector<int16_t> &matrix, const std::vector<int32_t> &data,
                 const IsacMatrixShape &s, int shift, int row, int column) {
  double sum = 0;
  for (int t = 0; t < s.inner; ++t) {
    sum += matrix[row * s.matrixRowStride + t * s.matrixInnerStride] / 65536.0 *
           data[t * s.dataInnerStride + column * s.dataColumnStride] * std::ldexp(1.0, shift);
  }
  return sum;
}

TEST(IsacMatrixProductTest, StridedProductsMatchDoublePrecision) {
  // The 18 x 18 and 6 x 6 shape transforms in both directions: a row-major matrix by
  // column-major data, and the transposed matrix by row-major data.
  struct Case {
    IsacMatrixShape shape;
    int shift;
  };
  const Case cases[] = {
      {{1, 2, 18, 18, 1, 1, 18, 2, 1}, 0}, // 18 coefficients of two bands, forward
      {{18, 1, 18, 1, 18, 1, 0, 1, 0}, 2}, // transposed, one column
      {{6, 6, 6, 6, 1, 6, 1, 6, 1}, 1},    // 6 x 6 by 6 x 6
      {{6, 6, 6, 1, 6, 1, 6, 1, 6}, 3},    // transposed operands and output
  };
  std::mt19937 random(3);
  std::uniform_int_distribution<int> coefficient(-32768, 32767);
  std::uniform_int_distribution<int32_t> value(-(1 << 20), 1 << 20);
  for (const Case &c : cases) {
    std::vector<int16_t> matrix(18 * 18);
    std::vector<int32_t> data(18 * 18);
    for (int16_t &m : matrix) {
      m = static_cast<int16_t>(coefficient(random));
    }
    for (int32_t &d : data) {
      d = value(random);
    }
    std::vector<int32_t> out(18 * 18, 0);
    IsacDsp_MatrixProductA(matrix.data(), data.data(), out.data(), c.shape, c.shift);
    for (int row = 0; row < c.shape.rows; ++row) {
      for (int column = 0; column < c.shape.columns; ++column) {
        const double expected = Reference(matrix, data, c.shape, c.shift, row, column);
        // Each product is floored once.
        EXPECT_NEAR(expected, out[row * c.shape.outRowStride + column * c.shape.outColumnStride],
                    c.shape.inner + 0.5);
      }
    }
  }
}

TEST(IsacMatrixProductTest, GainTransformShiftsByThreeAndSaturates) {
  std::vector<int16_t> matrix(36);
  std::vector<int32_t> data(12);
  std::mt19937 random(5);
  for (int i = 0; i < 36; ++i) {
    matrix[i] = static_cast<int16_t>(static_cast<int>(random() % 65536) - 32768);
  }
  for (int i = 0; i < 12; ++i) {
    data[i] = static_cast<int32_t>(random() % 2000001) - 1000000;
  }
  int32_t out[12];
  IsacDsp_MatrixProductB(matrix.data(), data.data(), out, 2);
  const IsacMatrixShape shape = {6, 2, 6, 6, 1, 2, 1, 2, 1};
  for (int row = 0; row < 6; ++row) {
    for (int v = 0; v < 2; ++v) {
      EXPECT_NEAR(Reference(matrix, data, shape, 2, row, v) / 8, out[2 * row + v], 1.5);
    }
  }
  // Full-scale data shifted up saturates instead of wrapping.
  std::vector<int16_t> ones(36, -32768);
  std::vector<int32_t> big(12, INT32_MAX);
  IsacDsp_MatrixProductB(ones.data(), big.data(), out, 4);
  EXPECT_EQ(out[0], INT32_MIN >> 3);
}

} // namespace
} // namespace webrtc
