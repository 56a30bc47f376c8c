// The macroblock layer syntax (ITU-T H.264 7.3.5, CAVLC, one reference picture) of a coded
// macroblock, written through the layer's bit writer, and the coefficient counts and vectors it
// leaves in the neighbour stores. The slice's thread.
#ifndef VIDEO_H264_ENCODER_SW_H264_MB_WRITER_H_
#define VIDEO_H264_ENCODER_SW_H264_MB_WRITER_H_

#include <cstdint>

#include "video/h264/encoder/sw_h264_bit_writer.h"
#include "video/h264/encoder/sw_h264_layer.h"

// residual_block_cavlc (7.3.5.3.3) of `count` coefficients in scan order (count 4 for chroma DC,
// 15 or 16 otherwise, when scan holds 16 entries); nc -1 selects the chroma DC token table.
// Returns total_coeff.
int32_t SwH264WriteResidualBlock(SwH264BitWriter *writer, const int16_t *scan, int32_t count,
                                 int32_t nc);
// The 16 raster coefficients of a 4x4 block in zig-zag order from position `first` (0, or 1
// for blocks whose DC is coded apart); the 16 - first entries fill scan from its start.
void SwH264ZigZag4x4(const int16_t *raster, int16_t *scan, int32_t first);
// nC from the two neighbours' counts, 0x40 standing for an unavailable one.
int32_t SwH264CombineCounts(int32_t left, int32_t top);

// Writes the macroblock at the layer's position (type, vectors, modes, cbp, QP change and
// residual) and fills the macroblock's coefficient counts (layer->nnz).
void SwH264WriteMacroblock(SwH264Layer *layer, int32_t nal_type, bool base_mode);

#endif // VIDEO_H264_ENCODER_SW_H264_MB_WRITER_H_
