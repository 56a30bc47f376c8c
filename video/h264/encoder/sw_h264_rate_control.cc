#include "video/h264/encoder/sw_h264_rate_control.h"

#include <algorithm>

#include "video/h264/encoder/sw_h264_headers.h"
#include "video/h264/encoder/sw_h264_transform.h"

namespace {

// Bits per macroblock at QP 10 + i.
const int32_t kRateP[41] = {664, 597, 530, 484, 432, 384, 341, 297, 262, 235, 198, 173, 153, 131,
                            114, 102, 84,  74,  64,  54,  47,  42,  35,  31,  26,  22,  20,  17,
                            15,  13,  12,  10,  9,   9,   7,   7,   6,   5,   4,   1,   1};
const int32_t kRateI[41] = {1057, 975, 925, 868, 803, 740, 694, 630, 586, 547, 496, 457, 420, 378,
                            345,  318, 284, 258, 234, 210, 190, 178, 155, 141, 129, 115, 102, 95,
                            82,   75,  69,  60,  55,  51,  45,  41,  40,  35,  31,  28,  24};

enum RowKind { kRowP, kRowIntra, kRowMixed };

int64_t RowBits(RowKind kind, int i) {
  switch (kind) {
  case kRowP:
    return kRateP[i];
  case kRowIntra:
    return kRateI[i];
  default:
    return (kRateP[i] + kRateI[i]) / 2;
  }
}

} // namespace

void SwH264SetQp(SwH264Layer *layer, int32_t qp) {
  int32_t q = std::min(qp, layer->params.qp_max);
  q = std::max(q, layer->params.qp_min);
  q = std::min(q, 51);
  if (q == layer->qp)
    return;
  layer->qp = q;
  const bool intra_slice = layer->slice_type == 2;
  SwH264BuildQuant(&layer->quant_luma, q, intra_slice);
  SwH264BuildQuant(&layer->quant_chroma, SwH264ChromaQp(q), intra_slice);
}

void SwH264RateControlFrameStart(SwH264Layer *layer, bool intra, bool other_ref) {
  SwH264RateState &rc = layer->rate;
  const int64_t g = std::min<uint32_t>(static_cast<uint32_t>(layer->config.key_interval) - 1u, 63u);
  const int64_t b = 8 * int64_t{layer->params.target_bytes};
  const int64_t v = layer->config.buffer_bytes;
  const int64_t m = layer->mb_count;
  int i = 0;
  while (i < 40 && m * (g * kRateP[i] + kRateI[i]) > (g + 1) * b)
    ++i;
  const int64_t r = (int64_t{kRateI[i]} << 16) / kRateP[i];
  const int64_t bp = g == 0 ? 0 : ((b * (g + 1)) << 16) / ((g << 16) + r);
  const int64_t floor_level = std::min(b, 8 * v / 16);
  const int64_t fullness = rc.fullness;
  int64_t planned = rc.planned_level;
  int64_t excess;
  if (intra) {
    excess = ((r * bp) >> 16) - b;
  } else if (other_ref) {
    const int64_t k = std::min<int64_t>(std::max(rc.recovery_offset - rc.model_offset, 2), 12);
    const int64_t c = (340 * k) >> 8;
    const int64_t f16 = (c * (r - 65536)) >> 4;
    excess = ((bp * (65536 + f16)) >> 16) - b;
  } else {
    excess = bp - b;
    if (v != 0)
      excess += (planned - fullness) >> 4;
  }
  if (v != 0)
    excess = std::min(excess, 7 * v - fullness);
  int64_t target = b + excess;
  target = std::min(target, 16 * b);
  target = std::max(target, b / 4);
  if (intra || other_ref)
    planned = fullness - b + target;
  planned = std::max(planned + bp - b, floor_level);
  rc.picture_target = static_cast<int32_t>(target);
  rc.planned_level = static_cast<int32_t>(planned);

  int32_t qp;
  if (layer->config.mb_rate_control && layer->frame_counter != 0) {
    qp = rc.average_qp / 256;
  } else {
    const RowKind kind = other_ref ? kRowMixed : intra ? kRowIntra : kRowP;
    int j = 0;
    while (j < 41 && m * RowBits(kind, j) >= target)
      ++j;
    qp = j + 10;
    if (other_ref) {
      qp += std::min(std::max(rc.recovery_offset, rc.model_offset), rc.model_offset + 6);
      qp = std::max(qp, layer->last_qp);
    } else {
      qp += rc.model_offset;
    }
    if (layer->last_qp > qp + 1)
      qp = (qp + layer->last_qp + 1) / 2;
  }
  layer->qp = 0;
  SwH264SetQp(layer, qp);
  rc.average_qp = 256 * layer->qp;
  layer->last_qp = layer->qp;
}

void SwH264RateControlMbUpdate(SwH264Layer *layer) {
  SwH264RateState &rc = layer->rate;
  const int64_t n = int64_t{layer->mbw} * layer->end_row;
  const int64_t bits = 8 * int64_t{layer->output_length} + layer->writer.BitCount() + 1;
  const int64_t error = n * bits - int64_t{rc.picture_target} * layer->mb_index;
  const int64_t change = error - rc.mb_error;
  rc.mb_error = error;
  int32_t qp = layer->qp;
  if (error > 0 && change > 0) {
    if (rc.stability < 3)
      qp += 1;
    rc.stability = 0;
  } else if (error < 0 && change < 0) {
    if (rc.stability < 3)
      qp -= 1;
    rc.stability = 0;
  } else {
    rc.stability += 1;
  }
  rc.average_qp += qp - rc.average_qp / 256;
  qp = std::min(qp, layer->last_qp + 3);
  qp = std::max(qp, layer->last_qp - 3);
  SwH264SetQp(layer, qp);
}

void SwH264RateControlFrameDone(SwH264Layer *layer, bool intra, bool skipped, bool other_ref) {
  SwH264RateState &rc = layer->rate;
  const int64_t m = layer->mb_count;
  if (!skipped) {
    const int64_t bits = 8 * int64_t{layer->output_length} - 32;
    const RowKind kind = intra ? kRowIntra : kRowP;
    int i = 0;
    while (i < 41 && m * RowBits(kind, i) > bits)
      ++i;
    const int32_t coded_qp = i < 41 ? i + 10 : 51;
    const int32_t q = rc.average_qp / 256;
    if (!other_ref) {
      if (q - rc.model_offset < coded_qp - 1)
        rc.model_offset -= 1;
      else if (q - rc.model_offset > coded_qp + 1)
        rc.model_offset += 1;
    }
    if (intra || other_ref)
      rc.recovery_offset = rc.model_offset;
    else
      rc.recovery_offset = std::max(rc.recovery_offset, q - coded_qp);
  }
  const int64_t v = layer->config.buffer_bytes;
  int64_t fullness = rc.fullness + 8 * (int64_t{layer->output_length} - layer->params.target_bytes);
  if (v == 0) {
    rc.fullness = 0;
    return;
  }
  if (fullness < 0) {
    if (layer->config.filler) {
      const int64_t count = std::max<int64_t>(1, (-fullness + 7) / 8);
      fullness += 8 * int64_t{SwH264WriteFiller(layer, static_cast<int32_t>(count))};
    } else {
      fullness = 0;
    }
  }
  if (fullness > 8 * v && !layer->config.buffer_overflow_allowed)
    fullness = 8 * v;
  rc.fullness =
      static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(fullness, INT32_MAX), INT32_MIN));
}
