// Motion vector prediction (ITU-T H.264 8.4.1) and motion-compensated prediction of P
// macroblocks into a block buffer or the picture. Decoder thread only.
#ifndef VIDEO_H264_DECODER_INTER_PREDICTION_H_
#define VIDEO_H264_DECODER_INTER_PREDICTION_H_

#include <cstdint>

#include "video/h264/decoder/decoded_picture_buffer.h"
#include "video/h264/decoder/macroblock_record.h"

struct ReferencePictureView {
  const uint8_t *planes;
  uint32_t widthMbs;
  uint32_t heightMbs;
};

// Partition x, y offset, width and height in luma samples.
struct PartitionGeometry {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};

// Where a macroblock's samples go: its top-left luma, Cb and Cr samples and the steps.
struct MacroblockSamples {
  uint8_t *luma;
  int32_t lumaStep;
  uint8_t *cb;
  uint8_t *cr;
  int32_t chromaStep;
};

// A block buffer of 16x16 luma (step 16), then 8x8 Cb and 8x8 Cr (step 8).
inline MacroblockSamples BlockBufferSamples(uint8_t *samples) {
  return {samples, 16, samples + 256, samples + 320, 8};
}

// The macroblock `picture` points at (PointAtMb). 0, or 1 when a motion vector is out of range
// or a reference picture is missing; then nothing is written.
int PredictInterMacroblock(MacroblockRecord *record, const ParsedMacroblock *parsed,
                           const DecodedPictureBuffer *dpb, const CurrentPicture *picture,
                           const MacroblockSamples &target);
// Luma, Cb and Cr prediction of one partition.
void PredictPartition(const MacroblockSamples &target, uint32_t mv,
                      const ReferencePictureView &reference, int32_t mbX, int32_t mbY,
                      const PartitionGeometry &geometry);
// Copies a block of a plane whose coordinates are clamped to the plane (8.4.2.2 reference
// sample clipping).
void CopyClampedBlock(const uint8_t *plane, uint8_t *dst, int32_t x, int32_t y, int32_t planeWidth,
                      int32_t planeHeight, int32_t blockWidth, int32_t blockHeight,
                      int32_t dstStep);

#endif // VIDEO_H264_DECODER_INTER_PREDICTION_H_
