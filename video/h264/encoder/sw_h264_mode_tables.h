// Per-QP tuning tables of the macroblock decision (rows for QP 10..51; lower QPs read row 10).
// Constant data.
#ifndef VIDEO_H264_ENCODER_SW_H264_MODE_TABLES_H_
#define VIDEO_H264_ENCODER_SW_H264_MODE_TABLES_H_

#include <cstdint>

struct SwH264ModeRow {
  int32_t skip_threshold;
  int32_t lambda_mv;
  int32_t lambda_mode;
  int32_t intra16_penalty;
  int32_t intra4_penalty;
  int32_t intra4_code_threshold;
};

const SwH264ModeRow &SwH264ModeRowFor(int32_t qp);

#endif // VIDEO_H264_ENCODER_SW_H264_MODE_TABLES_H_
