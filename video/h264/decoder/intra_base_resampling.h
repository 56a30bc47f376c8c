// Inter-layer resampling for Intra_Base prediction (ITU-T H.264 clause G.8.6.2): enlarges a
// reconstructed base-layer plane that covers the whole enhancement picture. The decoder's
// base-mode path and the encoder both call it, so their predictions agree. Any thread.
#ifndef VIDEO_H264_DECODER_INTRA_BASE_RESAMPLING_H_
#define VIDEO_H264_DECODER_INTRA_BASE_RESAMPLING_H_

#include <cstdint>

// The visible area of a base-layer plane.
struct IntraBasePlane {
  const uint8_t *samples;
  int32_t stride;
  int32_t width;
  int32_t height;
};

// Writes the width x height region at (x0, y0) of the base plane enlarged to
// enhancement_width x enhancement_height: luma with the 16-phase 4-tap filter, chroma (half
// sizes, chroma phase -1 in both directions) bilinearly in 1/16 phases. Base positions are
// clamped to the base plane; region positions past the enhancement size repeat its last column
// and row, so macroblocks across a cropped edge get a prediction a decoder can rebuild.
void UpsampleIntraBase(const IntraBasePlane &base, int32_t enhancement_width,
                       int32_t enhancement_height, bool chroma, int32_t x0, int32_t y0,
                       int32_t width, int32_t height, uint8_t *out, int32_t out_stride);

#endif // VIDEO_H264_DECODER_INTRA_BASE_RESAMPLING_H_
