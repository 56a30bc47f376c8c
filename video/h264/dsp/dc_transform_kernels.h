// The DC transform kernels of each instruction set: SSE2 for levels 0 and 1, SSSE3 for 2 and
// 3, SSE4.1 from level 4. Arguments as for the dispatched operations; stateless, any thread.
#pragma once

#include <cstdint>

namespace h264 {

void TransformDequantLumaDcSse2(int16_t *block, int32_t qp);
void TransformDequantChromaDcSse2(int16_t *block, int32_t qpc);
void TransformDequantLumaDcSsse3(int16_t *block, int32_t qp);
void TransformDequantChromaDcSsse3(int16_t *block, int32_t qpc);
void TransformDequantLumaDcSse41(int16_t *block, int32_t qp);
void TransformDequantChromaDcSse41(int16_t *block, int32_t qpc);

} // namespace h264
