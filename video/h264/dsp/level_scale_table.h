// Dequantisation factors of the flat weighting matrix: the standard's LevelScale4x4 (ITU-T
// H.264 8.5.9) divided by 16 and shifted left by qp / 6, in raster order, per QP 0..51.
#pragma once

#include <cstdint>

constexpr int kQpCount = 52;

// normAdjust4x4 for qp % 6: position class 0 (even row and column), 1 (both odd), 2 (others).
constexpr int16_t kNormAdjust4x4[6][3] = {{10, 16, 13}, {11, 18, 14}, {13, 20, 16},
                                          {14, 23, 18}, {16, 25, 20}, {18, 29, 23}};

struct LevelScaleRows {
  alignas(16) int16_t rows[kQpCount][16];
};

constexpr LevelScaleRows BuildLevelScaleRows() {
  LevelScaleRows table{};
  for (int qp = 0; qp < kQpCount; ++qp) {
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) {
        const int position_class = (i % 2 == 0 && j % 2 == 0) ? 0 : (i % 2 && j % 2) ? 1 : 2;
        table.rows[qp][4 * i + j] =
            static_cast<int16_t>(kNormAdjust4x4[qp % 6][position_class] << (qp / 6));
      }
    }
  }
  return table;
}

inline constexpr LevelScaleRows kLevelScaleRows = BuildLevelScaleRows();
inline constexpr const int16_t (&LevelScale4x4Table)[kQpCount][16] = kLevelScaleRows.rows;
