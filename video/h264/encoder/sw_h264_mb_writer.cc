/*
 * Turns one decided macroblock into CAVLC syntax: type, modes or vector differences, coded block
 * pattern and QP change, then the residual. SwH264WriteMacroblock drives the rest; the luma and
 * chroma passes put a 4x4 block in zig-zag order, derive nC from its neighbours and code its
 * levels. The block's count goes into layer->nnz at once, because later blocks of the macroblock
 * read it. The layer's skip_run and last_qp carry over between calls, so macroblocks have to be
 * written in coding order.
 */
#include "video/h264/encoder/sw_h264_mb_writer.h"

#include <emmintrin.h>

#include <cstdlib>

#include "video/h264/decoder/cavlc_tables.h"

namespace {

// Raster index of each 4x4 luma block in decoding order.
const uint8_t kDecodeOrder[16] = {0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15};
// codeNum of each coded_block_pattern (Table 9-4, chroma_format_idc 1).
const uint8_t kIntraCbpCode[48] = {3,  29, 30, 17, 31, 18, 37, 8,  32, 38, 19, 9,  20, 10, 11, 2,
                                   16, 33, 34, 21, 35, 22, 39, 4,  36, 40, 23, 5,  24, 6,  7,  1,
                                   41, 42, 43, 25, 44, 26, 46, 12, 45, 47, 27, 13, 28, 14, 15, 0};
const uint8_t kInterCbpCode[48] = {0, 2,  3,  7,  4,  8,  17, 13, 5,  18, 9,  14, 10, 15, 16, 11,
                                   1, 32, 33, 36, 34, 37, 44, 40, 35, 45, 38, 41, 39, 42, 43, 19,
                                   6, 24, 25, 20, 26, 21, 46, 28, 27, 47, 22, 29, 23, 30, 31, 12};

void PutCode(SwH264BitWriter *writer, const VlcCodeEntry &entry) {
  writer->PutBits(entry.length, static_cast<uint32_t>(entry.code));
}

// Bit i set where scan[i] is non-zero: the levels packed to bytes (saturation keeps non-zero
// values non-zero) and compared with zero at once.
uint32_t NonZeroMask(const int16_t *scan, int32_t count) {
  // Count 4 reads just eight bytes, so a four-entry array is enough; with 15 as with 16, all
  // sixteen entries are read and must exist.
  const __m128i low = count == 4 ? _mm_loadl_epi64(reinterpret_cast<const __m128i *>(scan))
                                 : _mm_loadu_si128(reinterpret_cast<const __m128i *>(scan));
  const __m128i high = count == 4 ? _mm_setzero_si128()
                                  : _mm_loadu_si128(reinterpret_cast<const __m128i *>(scan + 8));
  const __m128i zero = _mm_cmpeq_epi8(_mm_packs_epi16(low, high), _mm_setzero_si128());
  return ~static_cast<uint32_t>(_mm_movemask_epi8(zero)) & ((1u << count) - 1);
}

// The mask must not be zero, for which __builtin_clz is undefined; the callers test it first.
int32_t HighestBit(uint32_t mask) { return 31 - __builtin_clz(mask); }

int TokenSelector(int32_t nc) {
  if (nc < 0)
    return 4;
  return nc < 2 ? 0 : nc < 4 ? 1 : nc < 8 ? 2 : 3;
}

// Index of each (TotalCoeff, TrailingOnes) pair in the coeff_token lists.
struct TokenIndex {
  // Inverse of the decoder's token order. Pairs that no token has, such as total 1 with trailing
  // 2, keep 0, so a lookup is meaningful just for real pairs.
  uint8_t index[17][4] = {};
  TokenIndex() {
    for (int i = 0; i < 62; ++i) { // 1 + 2 + 3 + 14 x 4 tokens
      const int total = CoeffTokenTotalCoeff(i), trailing = CoeffTokenTrailingOnes(i);
      index[total][trailing] = static_cast<uint8_t>(i);
    }
  }
};

const TokenIndex kTokenIndex;

const VlcCodeEntry &CoeffToken(int selector, int total, int trailing) {
  return CoeffTokenList(selector)[kTokenIndex.index[total][trailing]];
}

// level_code becomes a run of prefix zeros, a one and a suffix. With suffix_length 2, code 13
// gives prefix 3 and suffix 1, the six bits 000101; with suffix_length 0, code 20 gives prefix 14
// and the four-bit suffix 6.
void PutLevel(SwH264BitWriter *writer, int32_t level_code, int32_t suffix_length) {
  int32_t prefix;
  int32_t suffix_bits;
  int32_t suffix;
  if (suffix_length == 0) {
    if (level_code < 14) {
      prefix = level_code;
      suffix_bits = 0;
      suffix = 0;
    } else if (level_code < 30) {
      prefix = 14;
      suffix_bits = 4;
      suffix = level_code - 14;
    } else {
      prefix = 15;
      suffix_bits = 12;
      suffix = level_code - 30;
    }
  } else if (level_code < (15 << suffix_length)) {
    prefix = level_code >> suffix_length;
    suffix_bits = suffix_length;
    suffix = level_code & ((1 << suffix_length) - 1);
  } else {
    prefix = 15;
    suffix_bits = 12;
    suffix = level_code - (15 << suffix_length);
  }
  // The prefix's zeros and one, then the suffix: at most 28 bits in one store.
  writer->PutBits(prefix + 1 + suffix_bits, (1u << suffix_bits) | static_cast<uint32_t>(suffix));
}

int32_t LumaNeighbourCount(const SwH264Layer *layer, int x, int y, bool left) {
  if (left)
    return x > 0 ? layer->nnz[4 * y + x - 1] : layer->nnz_left[y];
  return y > 0 ? layer->nnz[4 * (y - 1) + x] : layer->columns[layer->mb_x].nnz[x];
}

int32_t ChromaNeighbourCount(const SwH264Layer *layer, int plane, int x, int y, bool left) {
  // nnz holds 16 luma counts, then four for each chroma plane; the edge stores hold four luma
  // counts, then two for each plane.
  const uint8_t *own = layer->nnz + 16 + 4 * plane;
  if (left)
    return x > 0 ? own[2 * y + x - 1] : layer->nnz_left[4 + 2 * plane + y];
  return y > 0 ? own[x] : layer->columns[layer->mb_x].nnz[4 + 2 * plane + x];
}

// Vertical is 0 and DC 2 for intra 16x16, but chroma numbers them the other way round. Intra 4x4
// macroblocks take their chroma mode from i16_mode too.
int32_t ChromaModeNumber(int32_t i16_mode) { return i16_mode == 0 ? 2 : i16_mode == 1 ? 1 : 0; }

void WriteLumaResidual(SwH264Layer *layer, bool intra16) {
  SwH264MbWork *work = layer->work;
  for (int k = 0; k < 16; ++k) {
    const int b = kDecodeOrder[k];
    const int x = b & 3, y = b >> 2;
    const int quadrant = ((y >> 1) << 1) | (x >> 1);
    if (!(layer->cbp & (1 << quadrant))) {
      // An uncoded quadrant writes no bits, but its zeros must be stored, since neighbouring
      // blocks derive nC from them.
      layer->nnz[b] = 0;
      continue;
    }
    int16_t scan[16];
    SwH264ZigZag4x4(work->luma_levels[b], scan, intra16 ? 1 : 0);
    const int32_t nc = SwH264CombineCounts(LumaNeighbourCount(layer, x, y, true),
                                           LumaNeighbourCount(layer, x, y, false));
    layer->nnz[b] =
        static_cast<uint8_t>(SwH264WriteResidualBlock(&layer->writer, scan, intra16 ? 15 : 16, nc));
  }
}

void WriteChromaResidual(SwH264Layer *layer) {
  SwH264MbWork *work = layer->work;
  const int cbp_chroma = layer->cbp >> 4;
  // Zeroed first so that the early returns for chroma cbp 0 and 1 leave valid counts; the DC
  // counts are not stored.
  for (int i = 0; i < 8; ++i)
    layer->nnz[16 + i] = 0;
  if (cbp_chroma == 0)
    return;
  for (int plane = 0; plane < 2; ++plane)
    SwH264WriteResidualBlock(&layer->writer, work->chroma_dc_levels[plane], 4, -1);
  if (cbp_chroma != 2)
    return;
  for (int plane = 0; plane < 2; ++plane)
    for (int b = 0; b < 4; ++b) {
      int16_t scan[16];
      SwH264ZigZag4x4(work->chroma_levels[plane][b], scan, 1);
      const int x = b & 1, y = b >> 1;
      const int32_t nc = SwH264CombineCounts(ChromaNeighbourCount(layer, plane, x, y, true),
                                             ChromaNeighbourCount(layer, plane, x, y, false));
      layer->nnz[16 + 4 * plane + b] =
          static_cast<uint8_t>(SwH264WriteResidualBlock(&layer->writer, scan, 15, nc));
    }
}

} // namespace

// Real counts reach 16, so two sum to at most 32 and are averaged rounding up: 3 and 4 give 4. An
// unavailable side pushes the sum to 64 or more, and the low five bits leave the other count: 64 +
// 5 gives 5, and 128 gives 0.
int32_t SwH264CombineCounts(int32_t left, int32_t top) {
  const int32_t sum = left + top;
  return sum <= 34 ? (sum + 1) >> 1 : sum & 31;
}

void SwH264ZigZag4x4(const int16_t *raster, int16_t *scan, int32_t first) {
  // Rows 0-1 and 2-3; each scan half is one word shuffle of its rows with two words taken from
  // the other half: scan 0-7 = 0 1 4 [8] [5] 2 3 6, scan 8-15 = 9 12 13 [10] [7] 11 14 15.
  const __m128i top = _mm_loadu_si128(reinterpret_cast<const __m128i *>(raster));
  const __m128i bottom = _mm_loadu_si128(reinterpret_cast<const __m128i *>(raster + 8));
  const __m128i word3 = _mm_set_epi16(0, 0, 0, 0, -1, 0, 0, 0);
  const __m128i word4 = _mm_set_epi16(0, 0, 0, -1, 0, 0, 0, 0);
  const __m128i others = _mm_set_epi16(-1, -1, -1, 0, 0, -1, -1, -1);
  // Words 0 1 4 5 | 2 3 6 7 of each half.
  const __m128i top_pairs = _mm_shuffle_epi32(top, _MM_SHUFFLE(3, 1, 2, 0));
  const __m128i bottom_pairs = _mm_shuffle_epi32(bottom, _MM_SHUFFLE(3, 1, 2, 0));
  const __m128i low =
      _mm_or_si128(_mm_and_si128(_mm_shufflehi_epi16(top_pairs, _MM_SHUFFLE(2, 1, 0, 0)), others),
                   _mm_or_si128(_mm_and_si128(_mm_slli_si128(bottom, 6), word3),
                                _mm_and_si128(_mm_slli_si128(top_pairs, 2), word4)));
  const __m128i high = _mm_or_si128(
      _mm_and_si128(_mm_shufflelo_epi16(bottom_pairs, _MM_SHUFFLE(3, 3, 2, 1)), others),
      _mm_or_si128(_mm_and_si128(_mm_srli_si128(bottom_pairs, 2), word3),
                   _mm_and_si128(_mm_srli_si128(top, 6), word4)));
  __m128i *out = reinterpret_cast<__m128i *>(scan);
  if (first == 0) {
    _mm_storeu_si128(out, low);
    _mm_storeu_si128(out + 1, high);
    return;
  }
  // Drops scan entry 0: the sixteen words move down one across both registers and a zero fills the
  // last entry, which NonZeroMask still loads.
  _mm_storeu_si128(out, _mm_or_si128(_mm_srli_si128(low, 2), _mm_slli_si128(high, 14)));
  _mm_storeu_si128(out + 1, _mm_srli_si128(high, 2));
}

int32_t SwH264WriteResidualBlock(SwH264BitWriter *writer, const int16_t *scan, int32_t count,
                                 int32_t nc) {
  int32_t levels[16];
  int32_t runs[16];
  int32_t total = 0;
  uint32_t remaining = NonZeroMask(scan, count);
  const int32_t last = remaining ? HighestBit(remaining) : -1;
  // Non-zero levels from the highest frequency down, each with the zeros below it.
  while (remaining) {
    const int32_t i = HighestBit(remaining);
    remaining &= ~(1u << i);
    levels[total] = scan[i];
    // For scan 0 3 0 1 -1 -1 0 1 and zeros after it, the levels come out as 1 -1 -1 1 3 with runs
    // 1 0 0 1 1; the -1 serves as the position below the lowest level.
    runs[total] = i - 1 - (remaining ? HighestBit(remaining) : -1);
    ++total;
  }
  int32_t trailing = 0;
  while (trailing < total && trailing < 3 && std::abs(levels[trailing]) == 1)
    ++trailing;
  PutCode(writer, CoeffToken(TokenSelector(nc), total, trailing));
  if (total == 0)
    return 0;
  uint32_t signs = 0;
  for (int32_t i = 0; i < trailing; ++i)
    signs = (signs << 1) | (levels[i] < 0 ? 1u : 0u);
  writer->PutBits(trailing, signs);
  int32_t suffix_length = total > 10 && trailing < 3 ? 1 : 0;
  // The first level after fewer than three trailing ones cannot be +-1: its code starts lower.
  int32_t first_offset = trailing < 3 ? 2 : 0;
  for (int32_t i = trailing; i < total; ++i) {
    const int32_t level = levels[i];
    const int32_t magnitude = std::abs(level);
    // Magnitude and sign interleave, +1 -1 +2 -2 becoming 0 1 2 3. After two trailing ones a first
    // level of -2 gives 3 - 2 = 1.
    PutLevel(writer, 2 * magnitude - 2 + (level < 0) - first_offset, suffix_length);
    first_offset = 0;
    // The order matters: a first level above 3 goes from length 0 to 1 and then at once to 2. The
    // later thresholds are 6, 12, 24 and 48.
    if (suffix_length == 0)
      suffix_length = 1;
    if (magnitude > (3 << (suffix_length - 1)) && suffix_length < 6)
      ++suffix_length;
  }
  int32_t zeros_left = last + 1 - total;
  if (total < count)
    PutCode(writer, TotalZerosList(total, count == 4)[zeros_left]);
  // The lowest level's run is not sent, because it is whatever zeros are left: with runs 1 0 0 1
  // 1, the 3 zeros shrink to 1 after four runs.
  for (int32_t i = 0; i < total - 1 && zeros_left > 0; ++i) {
    PutCode(writer, RunBeforeList(zeros_left < 7 ? zeros_left : 7)[runs[i]]);
    zeros_left -= runs[i];
  }
  return total;
}

void SwH264WriteMacroblock(SwH264Layer *layer, int32_t nal_type, bool base_mode) {
  SwH264BitWriter &w = layer->writer;
  const int32_t type = layer->mb_type;
  // A base-mode macroblock is stored as intra 16x16 but coded like an inter one.
  const bool intra16 = type == kMbI16x16 && !base_mode;
  const bool intra4 = type == kMbI4x4;
  const bool p_slice = layer->slice_type == 0;
  uint32_t mb_type_value;
  // In a P slice, mode 1 with cbp 47 gives 6 + 1 + 8 + 12 = 27; other slices number the intra
  // types from 0, hence the 5 taken off below.
  if (intra16)
    mb_type_value = 6 + static_cast<uint32_t>(layer->i16_mode) + 4 * (layer->cbp >> 4) +
                    ((layer->cbp & 15) ? 12 : 0);
  else if (intra4)
    mb_type_value = 5;
  else
    mb_type_value = static_cast<uint32_t>(type);
  if (!p_slice)
    mb_type_value -= 5;
  if (p_slice) {
    w.PutUe(static_cast<uint32_t>(layer->skip_run));
    layer->skip_run = 0;
  }
  if (nal_type > 0 && layer->config.inter_layer_prediction)
    w.PutBits(1, base_mode ? 1 : 0);
  if (!base_mode) {
    w.PutUe(mb_type_value);
    if (type == kMbP8x8)
      w.PutBits(4, 15); // four sub_mb_type ue(0): P_L0_8x8
    if (intra4) {
      for (int k = 0; k < 16; ++k) {
        // A negative entry means the predicted mode is used, one bit; otherwise the four bits are
        // a 0 flag and a three-bit value, so rem must be 0 to 7.
        const int8_t rem = layer->i4_rem[kDecodeOrder[k]];
        if (rem < 0)
          w.PutBits(1, 1);
        else
          w.PutBits(4, static_cast<uint32_t>(rem));
      }
    }
    if (intra4 || intra16) {
      w.PutUe(static_cast<uint32_t>(ChromaModeNumber(layer->i16_mode)));
    } else {
      const int partitions = type == kMbP16x16 ? 1 : type == kMbP8x8 ? 4 : 2;
      for (int k = 0; k < partitions; ++k) {
        w.PutSe(MvX(layer->mvd[k]));
        w.PutSe(MvY(layer->mvd[k]));
      }
    }
  }
  // Intra 16x16 carries its pattern in mb_type; a base-mode macroblock takes the inter table.
  if (!intra16)
    w.PutUe(intra4 ? kIntraCbpCode[layer->cbp] : kInterCbpCode[layer->cbp]);
  // When no QP change is sent, last_qp must stay as it was, because the decoder's QP has not moved
  // either: from 28, an empty macroblock at 30 sends nothing and the next coded one at 30 sends
  // +2.
  if (layer->cbp != 0 || intra16) {
    w.PutSe(layer->qp - layer->last_qp);
    layer->last_qp = layer->qp;
  }
  // The DC block is written even when it is all zero, with block 0's neighbours for nC; its count
  // is not kept.
  if (intra16) {
    int16_t scan[16];
    SwH264ZigZag4x4(layer->work->luma_dc_levels, scan, 0);
    const int32_t nc = SwH264CombineCounts(LumaNeighbourCount(layer, 0, 0, true),
                                           LumaNeighbourCount(layer, 0, 0, false));
    SwH264WriteResidualBlock(&w, scan, 16, nc);
  }
  WriteLumaResidual(layer, intra16);
  WriteChromaResidual(layer);
}
