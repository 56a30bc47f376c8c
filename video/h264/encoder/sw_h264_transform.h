// The residual path: forward 4x4 transform of source minus prediction, dead-zone quantisation
// with per-QP rounding, dropping of blocks not worth coding, the intra 16x16 luma and chroma DC
// transforms, and reconstruction through the decoder's inverse kernels (so the encoder's picture
// is the decoder's). Levels are kept in raster coefficient order. Stateless; any thread.
#ifndef VIDEO_H264_ENCODER_SW_H264_TRANSFORM_H_
#define VIDEO_H264_ENCODER_SW_H264_TRANSFORM_H_

#include <cstdint>

#include "video/h264/encoder/sw_h264_layer.h"

// Largest level magnitude that CAVLC can write with level_prefix at most 15.
constexpr int32_t kMaxCodableLevel = 2063;

// QPc of Table 8-15 (chroma_qp_index_offset 0).
int32_t SwH264ChromaQp(int32_t qp);
// Fills a quantisation record for qp; intra_slice picks the rounding.
void SwH264BuildQuant(SwH264QuantRecord *record, int32_t qp, bool intra_slice);

// Forward transform (SSE2) of one 4x4 block of source (stride) minus prediction (16-wide),
// raster out.
void SwH264ForwardTransform4x4(const uint8_t *source, int32_t source_stride, const uint8_t *pred16,
                               int16_t coefficients[16]);
// The same for two horizontally adjacent blocks at once (rows of 8 samples).
void SwH264ForwardTransformPair(const uint8_t *source, int32_t source_stride, const uint8_t *pred16,
                                int16_t left[16], int16_t right[16]);
// Quantises (SSE2) coefficients from `first` on into levels (clamped to what CAVLC writes, those
// before `first` set to 0); returns the count of non-zero levels.
int32_t SwH264QuantizeBlock(const int16_t coefficients[16], int16_t levels[16],
                            const SwH264QuantRecord &quant, int32_t first);
// Whether every coefficient from `first` on is within the record's limits (zero or quad).
bool SwH264BlockWithinLimit(const int16_t coefficients[16], const int32_t limits[3], int32_t first);

// Luma 16x16 of an inter or base-mode macroblock: levels per raster block with block and
// quadrant dropping; returns the mask of blocks with levels (bit 15 block 0).
uint32_t SwH264QuantizeInterLuma(const uint8_t *source16, const uint8_t *pred16,
                                 int16_t levels[16][16], const SwH264QuantRecord &quant);
// Luma of an intra 16x16 macroblock: AC levels per block (mask of blocks with AC levels) and the
// 16 DC levels (raster block order).
uint32_t SwH264QuantizeIntra16Luma(const uint8_t *source16, const uint8_t *pred16,
                                   int16_t levels[16][16], int16_t dc_levels[16],
                                   const SwH264QuantRecord &quant);
// One chroma plane (8x8 source at 8-wide stride, prediction 16-wide): AC levels with dropping
// (mask bit 3 block 0) and the 4 DC levels; *dc_coded tells whether any DC level is non-zero.
uint32_t SwH264QuantizeChroma(const uint8_t *source8, const uint8_t *pred16, int16_t levels[4][16],
                              int16_t dc_levels[4], bool *dc_coded, const SwH264QuantRecord &quant);

// Reconstruction into the picture (dst at stride) from a 16-wide prediction.
void SwH264ReconstructInterLuma(uint8_t *dst, int32_t stride, const uint8_t *pred16,
                                const int16_t levels[16][16], uint32_t mask, int32_t qp);
void SwH264ReconstructIntra16Luma(uint8_t *dst, int32_t stride, const uint8_t *pred16,
                                  const int16_t levels[16][16], const int16_t dc_levels[16],
                                  uint32_t mask, int32_t qp);
// Both reconstruct a chroma plane; with no level at all the prediction is copied.
void SwH264ReconstructChroma(uint8_t *dst, int32_t stride, const uint8_t *pred16,
                             const int16_t levels[4][16], const int16_t dc_levels[4], uint32_t mask,
                             bool dc_coded, int32_t qpc);
// Adds one 4x4 block's levels to the prediction at dst in place.
void SwH264ReconstructBlock(uint8_t *dst, int32_t stride, const int16_t levels[16], int32_t qp);

#endif // VIDEO_H264_ENCODER_SW_H264_TRANSFORM_H_
