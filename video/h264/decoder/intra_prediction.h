// Intra sample prediction (ITU-T H.264 8.3.1.2, 8.3.3, 8.3.4 for 4:2:0) from neighbour samples
// the caller points at. Stateless; any thread.
#ifndef VIDEO_H264_DECODER_INTRA_PREDICTION_H_
#define VIDEO_H264_DECODER_INTRA_PREDICTION_H_

#include <cstdint>

// Availability bits.
constexpr uint32_t kAvailAbove = 0x01;
constexpr uint32_t kAvailLeft = 0x02;
constexpr uint32_t kAvailAboveLeft = 0x20;
constexpr uint32_t kAvailAboveRight = 0x40;

using IntraPredictor = int32_t (*)(const uint8_t *left, const uint8_t *top,
                                   const uint8_t *aboveLeft, uint8_t *dst, int32_t leftStride,
                                   int32_t dstStride, uint32_t mode, uint32_t availability);

// Each returns 0, or -5 when the arguments or the mode are not acceptable (nothing written).
int32_t PredictIntra4x4(const uint8_t *left, const uint8_t *top, const uint8_t *aboveLeft,
                        uint8_t *dst, int32_t leftStride, int32_t dstStride, uint32_t mode,
                        uint32_t availability);
int32_t PredictIntra16x16(const uint8_t *left, const uint8_t *top, const uint8_t *aboveLeft,
                          uint8_t *dst, int32_t leftStride, int32_t dstStride, uint32_t mode,
                          uint32_t availability);
int32_t PredictIntraChroma(const uint8_t *left, const uint8_t *top, const uint8_t *aboveLeft,
                           uint8_t *dst, int32_t leftStride, int32_t dstStride, uint32_t mode,
                           uint32_t availability);

// The process-wide routine pointers that SwH264DecoderInit sets; reconstruction calls only these.
struct IntraRoutines {
  IntraPredictor predict16x16;
  IntraPredictor predict4x4;
  IntraPredictor predictChroma;
};
void SetIntraRoutines();
IntraRoutines GetIntraRoutines();

#endif // VIDEO_H264_DECODER_INTRA_PREDICTION_H_
