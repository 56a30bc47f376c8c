/*
 * Fills the macroblocks that no slice delivered, either by copying from a reference picture at
 * zero motion or with a smooth plane built from the edges of neighbouring macroblocks.
 * ConcealPicture picks the source and works outwards from the first decoded macroblock; each
 * concealed one counts as decoded at once, so the next has a neighbour to build on. A picture
 * without a single decoded macroblock is copied whole or painted grey.
 */
#include "video/h264/decoder/error_concealment.h"

#include <cstring>

#include "video/h264/decoder/inter_prediction.h"
#include "video/h264/decoder/macroblock_reconstruction.h"

namespace {

bool IsIntraPicture(uint32_t type) { return type == 2 || type == 7; }

struct PlaneGeometry {
  int size;     // 16 luma, 8 chroma
  int dcShift;  // for one neighbour; two and four add 1 and 2
  int dc3Shift; // (sum x 21) >> dc3Shift for three neighbours
};

// One plane (luma or a chroma plane) of a concealed macroblock into dst (step = size).
void BuildPlane(const uint8_t *picturePlane, int32_t step, const PlaneGeometry &g, bool above,
                bool below, bool left, bool right, uint8_t *dst) {
  const int n = g.size;
  const int half = n / 2;
  const uint8_t *aboveRow = picturePlane - step;
  const uint8_t *belowRow = picturePlane + n * step;
  const uint8_t *leftColumn = picturePlane - 1;
  const uint8_t *rightColumn = picturePlane + n;
  int32_t sum = 0, hSum = 0, vSum = 0;
  int32_t sums[4] = {0, 0, 0, 0}; // above, below, left, right
  // A slope is the first half of an edge minus its second half. Take luma with only the edge
  // above, 100 on its left half and 60 on its right: sum is 1280 and hSum 320, so the mean is 1280
  // >> 4 = 80, the slope 320 >> 4 = 20, and the four cells across become 100, 90, 70 and 60.
  for (int i = 0; i < n; ++i) {
    const int sign = i < half ? 1 : -1;
    if (above) {
      sums[0] += aboveRow[i];
      hSum += sign * aboveRow[i];
    }
    if (below) {
      sums[1] += belowRow[i];
      hSum += sign * belowRow[i];
    }
    if (left) {
      sums[2] += leftColumn[i * step];
      vSum += sign * leftColumn[i * step];
    }
    if (right) {
      sums[3] += rightColumn[i * step];
      vSum += sign * rightColumn[i * step];
    }
  }
  sum = sums[0] + sums[1] + sums[2] + sums[3];
  const int nV = above + below;
  const int nH = left + right;
  const int used = nV + nH;
  const int slopeShift = g.size == 16 ? 3 : 2;
  const int fallbackShift = g.size == 16 ? 5 : 4;
  int32_t plane[16] = {0};
  // With no edge above or below, left and right give the horizontal slope instead: 100 against 60
  // in luma is 640 >> 5 = 20 again.
  plane[1] =
      nV ? hSum >> (nV + slopeShift) : (left && right ? (sums[2] - sums[3]) >> fallbackShift : 0);
  plane[4] =
      nH ? vSum >> (nH + slopeShift) : (above && below ? (sums[0] - sums[1]) >> fallbackShift : 0);
  switch (used) {
  case 1:
    plane[0] = sum >> g.dcShift;
    break;
  case 2:
    plane[0] = sum >> (g.dcShift + 1);
    break;
  case 3:
    // Stands in for a division by 48 luma or 24 chroma samples. 21/1024 is slightly below 1/48, so
    // three luma edges of 128 give 126.
    plane[0] = (sum * 21) >> g.dc3Shift;
    break;
  default:
    plane[0] = sum >> (g.dcShift + 2);
    break;
  }
  ExpandConcealmentPlane(plane);
  const int cell = n / 4;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // The plane can overshoot the sample range: a mean of 240 with a slope of 20 reaches 260.
      const int32_t v = plane[(y / cell) * 4 + x / cell];
      dst[y * n + x] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}

bool Decoded(const MacroblockRecord *r) { return r && r->decodeCount != 0; }

} // namespace

void ExpandConcealmentPlane(int32_t plane[16]) {
  // Input and output share the array, so the three inputs are read before the cells overwrite
  // them.
  const int32_t dc = plane[0], h = plane[1], v = plane[4];
  if (h == 0 && v == 0) {
    for (int i = 0; i < 16; ++i)
      plane[i] = dc;
    return;
  }
  const int32_t row[4] = {dc + h, dc + (h >> 1), dc - (h >> 1), dc - h};
  const int32_t column[4] = {v, v >> 1, -(v >> 1), -v};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      plane[r * 4 + c] = row[c] + column[r];
}

void ConcealMacroblock(MacroblockRecord *record, CurrentPicture *picture, uint32_t row,
                       uint32_t column, uint32_t pictureType, const uint8_t *reference) {
  const uint32_t w = picture->widthMbs;
  const uint32_t h = picture->heightMbs;
  PointAtMb(picture, row * w + column);
  // These fields steer the later deblocking: the filter is on, and the intra type and high QP make
  // it smooth the seams around the patch strongly.
  record->mbTypeCode = kMbINxN;
  record->qp = 40;
  record->disableDeblockingFilterIdc = 0;
  record->filterOffsetA = 0;
  record->filterOffsetB = 0;
  record->chromaQpIndexOffset = 0;
  BlockBuffer buffer;
  if (!IsIntraPicture(pictureType) && reference) {
    const ReferencePictureView view{reference, w, h};
    PredictPartition(BlockBufferSamples(buffer.samples), 0, view, static_cast<int32_t>(column * 16),
                     static_cast<int32_t>(row * 16), PartitionGeometry{0, 0, 16, 16});
    WriteMbToPicture(picture, &buffer);
    return;
  }
  // Steps back to the start of the record array, so record must be the entry for exactly this row
  // and column.
  const MacroblockRecord *base = record - (row * w + column);
  const bool above = row > 0 && Decoded(&base[(row - 1) * w + column]);
  const bool below = row + 1 < h && Decoded(&base[(row + 1) * w + column]);
  const bool left = column > 0 && Decoded(&base[row * w + column - 1]);
  const bool right = column + 1 < w && Decoded(&base[row * w + column + 1]);
  const int32_t lumaStep = static_cast<int32_t>(w) * 16;
  const int32_t chromaStep = static_cast<int32_t>(w) * 8;
  BuildPlane(picture->luma, lumaStep, {16, 4, 10}, above, below, left, right, buffer.samples);
  BuildPlane(picture->cb, chromaStep, {8, 3, 9}, above, below, left, right, buffer.samples + 256);
  BuildPlane(picture->cr, chromaStep, {8, 3, 9}, above, below, left, right, buffer.samples + 320);
  WriteMbToPicture(picture, &buffer);
}

void ConcealPicture(DecoderState *state, CurrentPicture *picture, uint32_t pictureType) {
  const uint8_t *reference = nullptr;
  if (!IsIntraPicture(pictureType) || state->concealFromReference)
    for (uint32_t i = 0; i < 16 && !reference; ++i)
      reference = GetRefPicture(&state->dpb, i);
  const uint32_t w = picture->widthMbs;
  const uint32_t h = picture->heightMbs;
  MacroblockRecord *records = state->mbRecords;
  uint32_t first = 0;
  while (first < state->picSizeInMbs && records[first].decodeCount == 0)
    ++first;
  if (first == state->picSizeInMbs) {
    // A macroblock takes 384 bytes: 256 luma and 64 for each chroma plane.
    if (reference && (!IsIntraPicture(pictureType) || state->concealFromReference))
      memcpy(picture->buffer, reference, size_t{w} * h * 384);
    else
      memset(picture->buffer, 128, size_t{w} * h * 384);
    state->concealedMbCount = state->picSizeInMbs;
    // A whole copy or flat grey has no seams between patched and decoded macroblocks, so
    // deblocking is switched off.
    for (uint32_t i = 0; i < state->picSizeInMbs; ++i)
      records[i].disableDeblockingFilterIdc = 1;
    return;
  }
  // ConcealMacroblock treats type 0 as inter, so with concealFromReference set an intra picture is
  // patched from the reference too.
  const uint32_t type = state->concealFromReference && reference ? 0 : pictureType;
  auto conceal = [&](uint32_t row, uint32_t column) {
    MacroblockRecord *r = &records[row * w + column];
    if (r->decodeCount)
      return;
    ConcealMacroblock(r, picture, row, column, type, reference);
    r->decodeCount = 1;
    ++state->concealedMbCount;
  };
  const uint32_t k = first / w;
  const uint32_t j = first % w;
  // Row k is completed first, because the upward and downward passes start from it in every
  // column.
  for (uint32_t c = j; c-- > 0;)
    conceal(k, c);
  for (uint32_t c = j + 1; c < w; ++c)
    conceal(k, c);
  for (uint32_t c = 0; c < w; ++c)
    for (uint32_t r = k; r-- > 0;)
      conceal(r, c);
  for (uint32_t r = k + 1; r < h; ++r)
    for (uint32_t c = 0; c < w; ++c)
      conceal(r, c);
}
