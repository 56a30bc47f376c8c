/*
 * Builds the prediction and deblocking strengths of enhancement-layer macroblocks that take their
 * content from the base layer. The prediction reads the base layer's current picture, so that area
 * must be reconstructed first; the strengths read the macroblock's nnz, so they come after its
 * coefficients are coded.
 */
#include "video/h264/encoder/sw_h264_inter_layer.h"

#include <cstring>

#include "video/h264/decoder/intra_base_resampling.h"

bool SwH264UsesBaseMode(const SwH264Layer *layer, int32_t nal_type) {
  return nal_type > 0 && layer->slice_type == 2 && layer->config.inter_layer_prediction &&
         layer->base_layer;
}

void SwH264PredictBaseMode(SwH264Layer *l) {
  const SwH264Layer *base = l->base_layer;
  const IntraBasePlane luma = {base->current.plane[0], base->current.stride[0], base->config.width,
                               base->config.height};
  UpsampleIntraBase(luma, l->config.width, l->config.height, false, 16 * l->mb_x, 16 * l->mb_y, 16,
                    16, l->pred_best, 16);
  for (int p = 0; p < 2; ++p) {
    const IntraBasePlane chroma = {base->current.plane[1 + p], base->current.stride[1 + p],
                                   base->config.width / 2, base->config.height / 2};
    UpsampleIntraBase(chroma, l->config.width / 2, l->config.height / 2, true, 8 * l->mb_x,
                      8 * l->mb_y, 8, 8, l->pred_work + 8 * p, 16);
  }
}

void SwH264BaseModeStrength(const SwH264Layer *layer, bool filter_left, bool filter_top,
                            uint8_t bs[32]) {
  const uint8_t *nnz = layer->nnz;
  for (int e = 1; e < 4; ++e)
    for (int s = 0; s < 4; ++s) {
      // Vertical edge e between columns e - 1 and e of row s; horizontal edge e, column s.
      const int v = 4 * s + e, h = 4 * e + s;
      // nnz is in raster order. For e = 1 and s = 2, bs[6] looks at blocks 8 and 9, bs[22] at
      // blocks 2 and 6. Edge 0 of both halves is left to the memsets below.
      bs[4 * e + s] = (nnz[v - 1] || nnz[v]) ? 1 : 0;
      bs[16 + 4 * e + s] = (nnz[h - 4] || nnz[h]) ? 1 : 0;
    }
  memset(bs, filter_left ? 4 : 0, 4);
  memset(bs + 16, filter_top ? 4 : 0, 4);
}
