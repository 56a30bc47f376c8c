// 4x4 reconstruction (ITU-T H.264 8.5.12 and 8.5.14) and block copies with SSE2, one build for
// every level. Arguments as for the dispatched operations; stateless, any thread.
#pragma once

#include <cstdint>

namespace h264 {

void DequantTransformAdd4x4Sse2(const uint8_t *pred, int16_t *coeffs, const int16_t *dc,
                                uint8_t *dst, int32_t pred_step, int32_t dst_step, int32_t qp,
                                int32_t ac);
void CopyBlock8x8Sse2(const uint8_t *src, int32_t src_step, uint8_t *dst, int32_t dst_step);
void CopyBlock16x16Sse2(const uint8_t *src, int32_t src_step, uint8_t *dst, int32_t dst_step);

} // namespace h264
