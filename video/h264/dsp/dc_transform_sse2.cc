/*
 * Exports the header's internal-linkage DC transforms as the SSE2 kernels, each a plain forwarding
 * call.
 */
#include "video/h264/dsp/dc_transform_kernels.h"
#include "video/h264/dsp/dc_transform_simd.h"

namespace h264 {

void TransformDequantLumaDcSse2(int16_t *block, int32_t qp) { LumaDcTransform(block, qp); }

void TransformDequantChromaDcSse2(int16_t *block, int32_t qpc) { ChromaDcTransform(block, qpc); }

} // namespace h264
