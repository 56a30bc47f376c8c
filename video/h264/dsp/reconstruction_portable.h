// DC transforms, 4x4 reconstruction and block copies in plain C++, as ITU-T H.264 8.5.10 to
// 8.5.12 give them with the 16-bit saturating arithmetic of the vector kernels.
#pragma once

#include <cstdint>

namespace h264 {

void TransformDequantLumaDcPortable(int16_t *block, int32_t qp);
void TransformDequantChromaDcPortable(int16_t *block, int32_t qpc);
void DequantTransformAdd4x4Portable(const uint8_t *pred, int16_t *coeffs, const int16_t *dc,
                                    uint8_t *dst, int32_t pred_step, int32_t dst_step, int32_t qp,
                                    int32_t ac);
void CopyBlock8x8Portable(const uint8_t *src, int32_t src_step, uint8_t *dst, int32_t dst_step);
void CopyBlock16x16Portable(const uint8_t *src, int32_t src_step, uint8_t *dst, int32_t dst_step);

} // namespace h264
