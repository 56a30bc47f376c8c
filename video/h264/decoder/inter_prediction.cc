/*
 * Turns the parsed motion data of a P macroblock into prediction samples in two passes.
 * DeriveMotion adds each parsed vector difference to a predictor taken from neighbouring blocks
 * and stores vector, reference index and reference plane in the macroblock record.
 * PredictInterMacroblock then reads them back from the record and interpolates luma and chroma
 * partition by partition. Partitions must be derived in decoding order, because later ones predict
 * from earlier ones; the `written` mask tracks which blocks already count. Blocks whose filter
 * support crosses the picture border are first copied, with clamped coordinates, into a stack
 * buffer.
 */
#include "video/h264/decoder/inter_prediction.h"

#include <cstring>

#include "video/h264/dsp/kernel_dispatch.h"

namespace {

struct NeighbourMotion {
  // An intra macroblock is available but has refIdx -1 and a zero vector, so it still enters the
  // median, while a missing neighbour triggers the fallbacks to D or to A alone.
  int32_t available;
  int32_t refIdx; // -1 unavailable or intra
  uint32_t mv;
};

// Limits in quarter samples: -2048 to 2047.75 luma samples across, -512 to 511.75 down.
constexpr int32_t kMvMinX = -8192, kMvMaxX = 8191, kMvMinY = -2048, kMvMaxY = 2047;

int Median(int a, int b, int c) {
  const int lo = a < b ? a : b;
  const int hi = a < b ? b : a;
  return c < lo ? lo : c > hi ? hi : c;
}

// Motion of the 4x4 block at (bx, by) in 4x4 units relative to the current macroblock, where
// blocks inside it count only when already written (`written` mask of decoding-order blocks).
// Inlined: returned from a call, the struct went through the stack in two halves and was read
// back whole, which waits for the stores.
inline __attribute__((always_inline)) NeighbourMotion MotionAt(const MacroblockRecord *record, int bx, int by, uint32_t written) {
  const MacroblockRecord *mb = record;
  if (by < 0) {
    if (bx < 0)
      mb = record->neighbourD;
    else if (bx > 3)
      mb = record->neighbourC;
    else
      mb = record->neighbourB;
  } else if (bx < 0) {
    mb = record->neighbourA;
  } else if (bx > 3) {
    // Blocks to the right in the same or a lower row belong to a macroblock that is decoded later.
    return {0, -1, 0};
  }
  // The mask wraps an outside coordinate into the neighbour's own grid: bx = -1 becomes column 3,
  // by = -1 row 3 and bx = 4 column 0.
  const int block = BlockAt(bx & 3, by & 3);
  if (mb == record) {
    // Keeps motion that is not derived yet out of the prediction. For the 4x4 block at (1, 1), C
    // is (2, 0) in the second quadrant, still unwritten, so NeighboursOf falls back to D at (0,
    // 0).
    if (!(written & (1u << block)))
      return {0, -1, 0};
  } else if (!IsAvailableNeighbour(record, mb)) {
    return {0, -1, 0};
  }
  if (IsIntraMb(mb->mbTypeCode))
    return {1, -1, 0};
  // Vectors are kept per 4x4 block but references per 8x8 quadrant; in decoding order block >> 2
  // is the quadrant.
  return {1, mb->refIdx[block >> 2], mb->mv[block]};
}

struct PartitionNeighbours {
  NeighbourMotion a, b, c;
};

// A, B and C (D when C is missing) of a partition at (bx, by) of bw x bh 4x4 units.
PartitionNeighbours NeighboursOf(const MacroblockRecord *record, int bx, int by, int bw,
                                 uint32_t written) {
  PartitionNeighbours n;
  n.a = MotionAt(record, bx - 1, by, written);
  n.b = MotionAt(record, bx, by - 1, written);
  // For the lower 16x8 partition C is (4, 1), which is never available, so D at (-1, 1) in the
  // left macroblock takes its place.
  n.c = MotionAt(record, bx + bw, by - 1, written);
  if (!n.c.available)
    n.c = MotionAt(record, bx - 1, by - 1, written);
  return n;
}

uint32_t MedianPredictor(const PartitionNeighbours &n, int32_t refIdx) {
  // With only A present its vector is used whatever its reference is; a median with two zero
  // vectors would pull the result towards zero.
  if (!n.b.available && !n.c.available && n.a.available)
    return n.a.mv;
  // Exactly one neighbour with the same reference wins outright. With none, two or three matches
  // the median is taken per component, so the result can mix x and y of different neighbours: x
  // values 8, 4 and 0 give 4.
  const int matches = (n.a.refIdx == refIdx) + (n.b.refIdx == refIdx) + (n.c.refIdx == refIdx);
  if (matches == 1) {
    if (n.a.refIdx == refIdx)
      return n.a.mv;
    if (n.b.refIdx == refIdx)
      return n.b.mv;
    return n.c.mv;
  }
  return PackMv(Median(MvX(n.a.mv), MvX(n.b.mv), MvX(n.c.mv)),
                Median(MvY(n.a.mv), MvY(n.b.mv), MvY(n.c.mv)));
}

// Stores one partition's motion; 1 when out of range or the reference is missing.
int StorePartition(MacroblockRecord *record, const DecodedPictureBuffer *dpb, int bx, int by,
                   int bw, int bh, int32_t refIdx, uint32_t predictor, MotionVectorDelta mvd,
                   uint32_t *written) {
  const int16_t x = static_cast<int16_t>(MvX(predictor) + mvd.x);
  const int16_t y = static_cast<int16_t>(MvY(predictor) + mvd.y);
  // The range and reference checks precede the first write, so a refused partition leaves its own
  // blocks and mask bits as they were; partitions stored before it stay in the record.
  if (x < kMvMinX || x > kMvMaxX || y < kMvMinY || y > kMvMaxY)
    return 1;
  const uint8_t *ref = GetRefPicture(dpb, static_cast<uint32_t>(refIdx));
  if (ref == nullptr)
    return 1;
  const uint32_t mv = PackMv(x, y);
  for (int j = by; j < by + bh; ++j)
    for (int i = bx; i < bx + bw; ++i) {
      const int block = BlockAt(i, j);
      record->mv[block] = mv;
      record->refIdx[block >> 2] = refIdx;
      // Kept next to the index so that the sample pass needs no second lookup in the picture
      // buffer.
      record->refPicture[block >> 2] = ref;
      *written |= 1u << block;
    }
  return 0;
}

int PredictSkip(MacroblockRecord *record, const DecodedPictureBuffer *dpb) {
  uint32_t written = 0;
  const NeighbourMotion a = MotionAt(record, -1, 0, 0);
  const NeighbourMotion b = MotionAt(record, 0, -1, 0);
  uint32_t predictor = 0;
  // A skipped macroblock stays at vector zero when A or B is missing, or when either one points at
  // reference 0 without moving. An intra neighbour does not force zero, since its refIdx is -1.
  const bool zero =
      !a.available || !b.available || (a.refIdx == 0 && a.mv == 0) || (b.refIdx == 0 && b.mv == 0);
  if (!zero)
    predictor = MedianPredictor(NeighboursOf(record, 0, 0, 4, 0), 0);
  return StorePartition(record, dpb, 0, 0, 4, 4, 0, predictor, {0, 0}, &written);
}

int DeriveMotion(MacroblockRecord *record, const ParsedMacroblock *parsed,
                 const DecodedPictureBuffer *dpb) {
  uint32_t written = 0;
  switch (parsed->mbTypeCode) {
  case kMbPSkip:
    return PredictSkip(record, dpb);
  case kMbP16x16: {
    const int32_t ref = parsed->refIdx[0];
    return StorePartition(record, dpb, 0, 0, 4, 4, ref,
                          MedianPredictor(NeighboursOf(record, 0, 0, 4, 0), ref), parsed->mvd[0],
                          &written);
  }
  case kMbP16x8:
    for (int p = 0; p < 2; ++p) {
      const int32_t ref = parsed->refIdx[p];
      // Must run after the previous StorePartition: for the lower half, B is the upper half,
      // visible only through the updated `written`.
      const PartitionNeighbours n = NeighboursOf(record, 0, 2 * p, 4, written);
      // The upper half favours B and the lower half A, each only if it uses the same reference;
      // otherwise the median rule applies.
      const NeighbourMotion &directional = p == 0 ? n.b : n.a;
      const uint32_t pred = directional.refIdx == ref ? directional.mv : MedianPredictor(n, ref);
      if (StorePartition(record, dpb, 0, 2 * p, 4, 2, ref, pred, parsed->mvd[p], &written))
        return 1;
    }
    return 0;
  case kMbP8x16:
    for (int p = 0; p < 2; ++p) {
      const int32_t ref = parsed->refIdx[p];
      const PartitionNeighbours n = NeighboursOf(record, 2 * p, 0, 2, written);
      // The left half favours A and the right half C, which may already have been replaced by D.
      const NeighbourMotion &directional = p == 0 ? n.a : n.c;
      const uint32_t pred = directional.refIdx == ref ? directional.mv : MedianPredictor(n, ref);
      if (StorePartition(record, dpb, 2 * p, 0, 2, 4, ref, pred, parsed->mvd[p], &written))
        return 1;
    }
    return 0;
  default:
    for (int q = 0; q < 4; ++q) {
      const int32_t ref = parsed->mbTypeCode == kMbP8x8Ref0 ? 0 : parsed->subRefIdx[q];
      const int qx = 2 * (q & 1);
      const int qy = 2 * (q >> 1);
      const int shape = parsed->subMbType[q];
      // Shapes 0 to 3 are 8x8, 8x4, 4x8 and 4x4; bw and bh count 4x4 units.
      const int bw = shape == 0 || shape == 1 ? 2 : 1;
      const int bh = shape == 0 || shape == 2 ? 2 : 1;
      const int count = shape == 0 ? 1 : shape == 3 ? 4 : 2;
      for (int s = 0; s < count; ++s) {
        // Shape 1 steps down by s, shape 2 steps right by s, and shape 3 walks in raster order, so
        // s = 3 lands on (qx + 1, qy + 1).
        const int bx = qx + (bw == 1 ? (s & 1) : 0);
        const int by = qy + (bw == 1 ? (bh == 1 ? s >> 1 : 0) : s);
        const uint32_t pred = MedianPredictor(NeighboursOf(record, bx, by, bw, written), ref);
        if (StorePartition(record, dpb, bx, by, bw, bh, ref, pred, parsed->subMvd[q][s], &written))
          return 1;
      }
    }
    return 0;
  }
}

// The reference rows the next macroblock likely reads (its left neighbour's motion), so that
// they arrive while this one is predicted.
void PrefetchNextMacroblock(const uint8_t *ref, uint32_t mv, int32_t mbX, int32_t mbY,
                            const CurrentPicture *picture) {
  const int32_t width = static_cast<int32_t>(picture->widthMbs) * 16;
  const int32_t height = static_cast<int32_t>(picture->heightMbs) * 16;
  const int32_t x = mbX + 16 + (MvX(mv) >> 2);
  const int32_t y = mbY + (MvY(mv) >> 2);
  // The vector is only a guess for the next macroblock, so a block that would leave the picture is
  // skipped, not clamped. This also keeps the addresses inside the planes.
  if (x < 0 || x + 24 > width || y < 0 || y + 16 > height)
    return;
  const uint8_t *luma = ref + y * width + x;
  for (int32_t j = 0; j < 16; ++j)
    __builtin_prefetch(luma + j * width);
  const int32_t cw = width / 2;
  const uint8_t *cb = ref + width * height + (y / 2) * cw + x / 2;
  const uint8_t *cr = cb + cw * (height / 2);
  for (int32_t j = 0; j < 8; ++j) {
    __builtin_prefetch(cb + j * cw);
    __builtin_prefetch(cr + j * cw);
  }
}

} // namespace

void CopyClampedBlock(const uint8_t *plane, uint8_t *dst, int32_t x, int32_t y, int32_t planeWidth,
                      int32_t planeHeight, int32_t blockWidth, int32_t blockHeight,
                      int32_t dstStep) {
  // Columns left of the plane repeat its first sample, columns right of it its last one.
  const int32_t left = x < 0 ? (-x < blockWidth ? -x : blockWidth) : 0;
  // The three widths sum to blockWidth even for a block wholly outside. With a 24-wide plane, x =
  // 20 and width 16 give 0 + 4 + 12; x = -40 and width 8 give 8 + 0 + 0.
  const int32_t insideEnd = planeWidth - x < blockWidth ? planeWidth - x : blockWidth;
  const int32_t inside = insideEnd > left ? insideEnd - left : 0;
  const int32_t right = blockWidth - left - inside;
  for (int32_t j = 0; j < blockHeight; ++j) {
    int32_t sy = y + j;
    // Rows above or below the plane repeat its first or last row.
    sy = sy < 0 ? 0 : sy >= planeHeight ? planeHeight - 1 : sy;
    const uint8_t *row = plane + sy * planeWidth;
    uint8_t *out = dst + j * dstStep;
    if (left)
      memset(out, row[0], static_cast<size_t>(left));
    if (inside)
      memcpy(out + left, row + x + left, static_cast<size_t>(inside));
    if (right)
      memset(out + left + inside, row[planeWidth - 1], static_cast<size_t>(right));
  }
}

void PredictPartition(const MacroblockSamples &target, uint32_t mv,
                      const ReferencePictureView &reference, int32_t mbX, int32_t mbY,
                      const PartitionGeometry &g) {
  // Sized for the larger user: luma needs up to 32 x 21, the two chroma planes together up to 2 x
  // 16 x 9.
  alignas(16) uint8_t temp[32 * 21 > 2 * 16 * 9 ? 32 * 21 : 2 * 16 * 9];
  const int32_t mvx = MvX(mv);
  const int32_t mvy = MvY(mv);
  const int32_t width = static_cast<int32_t>(reference.widthMbs) * 16;
  const int32_t height = static_cast<int32_t>(reference.heightMbs) * 16;
  const uint8_t *luma = reference.planes;

  // The shift rounds down and the mask keeps the fraction non-negative: mvx = -5 gives -2 whole
  // samples and dx = 3, that is -1.25.
  const int32_t xInt = mbX + g.x + (mvx >> 2);
  const int32_t yInt = mbY + g.y + (mvy >> 2);
  const int32_t dx = mvx & 3;
  const int32_t dy = mvy & 3;
  // The six-tap filter reaches two samples before the block and three after it, hence the start at
  // -2 and the 5 extra samples, only in a direction with a fraction.
  const int32_t x0 = dx ? xInt - 2 : xInt;
  const int32_t y0 = dy ? yInt - 2 : yInt;
  const int32_t areaW = dx ? (g.width == 16 ? 32 : 16) : 2 * g.width;
  const int32_t areaH = dy ? g.height + 5 : g.height;
  // The kernels read the six-tap support and no more, so a block whose support lies inside the
  // picture reads it in place; the copy's area is wider, to the kernels' tile widths.
  const int32_t supportW = dx ? g.width + 5 : g.width;
  const uint8_t *src;
  int32_t srcStep;
  if (x0 >= 0 && x0 + supportW <= width && y0 >= 0 && y0 + areaH <= height) {
    // Points at the block itself, not at its support; the buffer case below skips its two margin
    // rows and columns to match.
    src = luma + yInt * width + xInt;
    srcStep = width;
  } else {
    CopyClampedBlock(luma, temp, x0, y0, width, height, areaW, areaH, areaW);
    src = temp + (dy ? 2 * areaW : 0) + (dx ? 2 : 0);
    srcStep = areaW;
  }
  InterpolateLumaBlock(src, srcStep, target.luma + g.y * target.lumaStep + g.x, target.lumaStep, dx,
                       dy, BlockSize{g.width, g.height});

  const int32_t cw = width / 2;
  const int32_t ch = height / 2;
  const uint8_t *cb = luma + width * height;
  const uint8_t *cr = cb + cw * ch;
  // Chroma has half the resolution, so the same vector counts in eighths of a sample: >> 3 for the
  // whole part, & 7 for the fraction.
  const int32_t cx = ((mbX + g.x) >> 1) + (mvx >> 3);
  const int32_t cy = ((mbY + g.y) >> 1) + (mvy >> 3);
  const int32_t areaCw = ((g.width / 2) + 8) & ~7;
  const int32_t areaCh = g.height / 2 + 1;
  // The extra column and row count even when the fraction is zero. In a 64-wide picture, a 16-wide
  // partition at x = 48 with a zero vector reads luma in place, but 24 + 9 > 32 sends chroma
  // through the buffer.
  const int32_t supportCw = g.width / 2 + 1;
  const uint8_t *srcCb;
  const uint8_t *srcCr;
  int32_t cStep;
  if (cx >= 0 && cx + supportCw <= cw && cy >= 0 && cy + areaCh <= ch) {
    srcCb = cb + cy * cw + cx;
    srcCr = cr + cy * cw + cx;
    cStep = cw;
  } else {
    // Reusing temp is possible because the luma interpolation is finished by now.
    CopyClampedBlock(cb, temp, cx, cy, cw, ch, areaCw, areaCh, areaCw);
    CopyClampedBlock(cr, temp + areaCw * areaCh, cx, cy, cw, ch, areaCw, areaCh, areaCw);
    srcCb = temp;
    srcCr = temp + areaCw * areaCh;
    cStep = areaCw;
  }
  const int32_t offset = (g.y / 2) * target.chromaStep + g.x / 2;
  const BlockSize chromaSize{g.width / 2, g.height / 2};
  const uint8_t *const srcChroma[2] = {srcCb, srcCr};
  uint8_t *const dstChroma[2] = {target.cb + offset, target.cr + offset};
  InterpolateChromaBlocks(srcChroma, cStep, dstChroma, target.chromaStep, mvx & 7, mvy & 7,
                          chromaSize);
}

int PredictInterMacroblock(MacroblockRecord *record, const ParsedMacroblock *parsed,
                           const DecodedPictureBuffer *dpb, const CurrentPicture *picture,
                           const MacroblockSamples &target) {
  // The whole macroblock's motion is settled before the first sample is predicted, so a failure
  // leaves the target untouched.
  if (DeriveMotion(record, parsed, dpb))
    return 1;
  const ReferencePictureView view0{nullptr, picture->widthMbs, picture->heightMbs};
  const int32_t mbX = static_cast<int32_t>(picture->mbColumn) * 16;
  const int32_t mbY = static_cast<int32_t>(picture->mbRow) * 16;
  // Success above means that every quadrant has a non-null reference plane.
  PrefetchNextMacroblock(record->refPicture[0], record->mv[0], mbX, mbY, picture);
  auto predict = [&](int block, PartitionGeometry g) {
    ReferencePictureView view = view0;
    view.planes = record->refPicture[block >> 2];
    PredictPartition(target, record->mv[block], view, mbX, mbY, g);
  };
  switch (parsed->mbTypeCode) {
  case kMbPSkip:
  case kMbP16x16:
    predict(0, {0, 0, 16, 16});
    break;
  case kMbP16x8:
    predict(0, {0, 0, 16, 8});
    // The first argument is the partition's first block in decoding order: block 8 lies at (0, 8)
    // in samples, block 4 at (8, 0).
    predict(8, {0, 8, 16, 8});
    break;
  case kMbP8x16:
    predict(0, {0, 0, 8, 16});
    predict(4, {8, 0, 8, 16});
    break;
  default:
    for (int q = 0; q < 4; ++q) {
      const int32_t x = 8 * (q & 1);
      const int32_t y = 8 * (q >> 1);
      switch (parsed->subMbType[q]) {
      case 0:
        predict(4 * q, {x, y, 8, 8});
        break;
      case 1:
        predict(4 * q, {x, y, 8, 4});
        predict(4 * q + 2, {x, y + 4, 8, 4});
        break;
      case 2:
        predict(4 * q, {x, y, 4, 8});
        predict(4 * q + 1, {x + 4, y, 4, 8});
        break;
      default:
        for (int s = 0; s < 4; ++s)
          predict(4 * q + s, {x + 4 * (s & 1), y + 4 * (s >> 1), 4, 4});
      }
    }
  }
  return 0;
}
