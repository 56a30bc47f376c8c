/*
 * Builds intra prediction blocks (4x4 luma, 16x16 luma and chroma) from the neighbouring samples
 * above, to the left and above-left. Each predictor first validates its arguments, then looks up
 * which neighbours the mode needs, and only then writes to dst. The neighbours come through
 * separate pointers, so the above-left sample is never read as top[-1]. SetIntraRoutines publishes
 * the three predictors in atomics, from which GetIntraRoutines hands them out.
 */
#include "video/h264/decoder/intra_prediction.h"

#include <atomic>
#include <cstring>

namespace {

// Returned for each refusal, before dst has been touched.
constexpr int32_t kRefused = -5;

uint8_t Clip255(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

bool Aligned(const void *p, uintptr_t n) { return (reinterpret_cast<uintptr_t>(p) % n) == 0; }

// Common argument checks for a block of size n.
bool ArgumentsAcceptable(const uint8_t *left, const uint8_t *top, const uint8_t *aboveLeft,
                         uint8_t *dst, int32_t leftStride, int32_t dstStride, uint32_t mode,
                         uint32_t availability, uint32_t lastMode, int32_t n) {
  // The mode bound must hold before the callers index their kNeeds tables with it.
  if (dst == nullptr || mode > lastMode)
    return false;
  // The availability bits decide what is read, so a set bit demands its pointer; a pointer without
  // its bit is accepted and ignored, apart from the alignment of `top`.
  if (((availability & kAvailAbove) || (availability & kAvailAboveRight)) && top == nullptr)
    return false;
  if ((availability & kAvailLeft) && left == nullptr)
    return false;
  if ((availability & kAvailAboveLeft) && aboveLeft == nullptr)
    return false;
  // Strides must be multiples of the block size, and dst rows may not overlap. Together with the
  // aligned dst this keeps each row of the block aligned to n.
  if (leftStride % n != 0 || dstStride % n != 0 || dstStride < n)
    return false;
  if ((top != nullptr && !Aligned(top, static_cast<uintptr_t>(n))) ||
      !Aligned(dst, static_cast<uintptr_t>(n)))
    return false;
  return true;
}

// Whether the neighbours a mode needs are there: above, left and above-left bits.
bool HasNeeded(uint32_t availability, bool above, bool left, bool aboveLeft) {
  return (!above || (availability & kAvailAbove)) && (!left || (availability & kAvailLeft)) &&
         (!aboveLeft || (availability & kAvailAboveLeft));
}

void Fill(uint8_t *dst, int32_t stride, int w, int h, uint8_t v) {
  for (int y = 0; y < h; ++y)
    memset(dst + y * stride, v, static_cast<size_t>(w));
}

// DC of one 4x4 area from up to four above and four left samples.
int DcOf(const uint8_t *top, const uint8_t *left, int32_t leftStride, bool useTop, bool useLeft) {
  // Rounds to nearest: four samples of 10 above and four of 20 at the left give (120 + 4) >> 3 =
  // 15. A side whose flag is off is not read, so its pointer may be null; with neither side the
  // result is mid-grey 128.
  int sum = 0;
  if (useTop)
    for (int i = 0; i < 4; ++i)
      sum += top[i];
  if (useLeft)
    for (int i = 0; i < 4; ++i)
      sum += left[i * leftStride];
  if (useTop && useLeft)
    return (sum + 4) >> 3;
  if (useTop || useLeft)
    return (sum + 2) >> 2;
  return 128;
}

} // namespace

int32_t PredictIntra4x4(const uint8_t *left, const uint8_t *top, const uint8_t *aboveLeft,
                        uint8_t *dst, int32_t leftStride, int32_t dstStride, uint32_t mode,
                        uint32_t availability) {
  if (!ArgumentsAcceptable(left, top, aboveLeft, dst, leftStride, dstStride, mode, availability, 8,
                           4))
    return kRefused;
  // Rows follow the mode number, columns are above, left, above-left. DC (mode 2) needs nothing,
  // since DcOf adapts to what is there. Modes 3 and 7 also use above-right, but its absence is no
  // reason to refuse.
  static const bool kNeeds[9][3] = {
      {true, false, false}, {false, true, false}, {false, false, false},
      {true, false, false}, {true, true, true},   {true, true, true},
      {true, true, true},   {true, false, false}, {false, true, false}};
  if (!HasNeeded(availability, kNeeds[mode][0], kNeeds[mode][1], kNeeds[mode][2]))
    return kRefused;
  // p[-1..7] above (index +1), l[0..3] left, q = above-left.
  int t[8] = {0};
  int l[4] = {0};
  int q = 0;
  if (availability & kAvailAbove) {
    for (int i = 0; i < 4; ++i)
      t[i] = top[i];
    // Without above-right samples, the last above sample is repeated in their place.
    for (int i = 4; i < 8; ++i)
      t[i] = (availability & kAvailAboveRight) ? top[i] : top[3];
  }
  if (availability & kAvailLeft)
    for (int i = 0; i < 4; ++i)
      l[i] = left[i * leftStride];
  if (availability & kAvailAboveLeft)
    q = *aboveLeft;
  auto put = [&](int x, int y, int v) { dst[y * dstStride + x] = static_cast<uint8_t>(v); };
  switch (mode) {
  case 0:
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        put(x, y, t[x]);
    break;
  case 1:
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        put(x, y, l[y]);
    break;
  case 2: {
    const int dc =
        DcOf(top, left, leftStride, availability & kAvailAbove, availability & kAvailLeft);
    Fill(dst, dstStride, 4, 4, static_cast<uint8_t>(dc));
    break;
  }
  case 3:
    // The corner has its own formula because x + y + 2 would be 8 there, one past the end of t.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        put(x, y,
            x == 3 && y == 3 ? (t[6] + 3 * t[7] + 2) >> 2
                             : (t[x + y] + 2 * t[x + y + 1] + t[x + y + 2] + 2) >> 2);
    break;
  default: {
    // p[x, -1] for x = -1..7 and p[-1, y] for y = -1..3 as in 8.3.1.2.
    auto P = [&](int x, int y) -> int {
      if (x == -1)
        return y == -1 ? q : l[y];
      return t[x];
    };
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        int v = 0;
        // Mode 4 follows the down-right diagonal, so samples with equal x - y are equal; those on
        // the main diagonal are centred on the corner sample q.
        if (mode == 4) {
          if (x > y)
            v = (P(x - y - 2, -1) + 2 * P(x - y - 1, -1) + P(x - y, -1) + 2) >> 2;
          else if (x < y)
            v = (P(-1, y - x - 2) + 2 * P(-1, y - x - 1) + P(-1, y - x) + 2) >> 2;
          else
            v = (P(0, -1) + 2 * q + P(-1, 0) + 2) >> 2;
        } else if (mode == 5) {
          // z selects the filter: even values average two above samples, odd ones weigh three with
          // 1-2-1, -1 is centred on the corner, and lower values, found only in column 0, run
          // along the left side. At (0, 3), z = -3 weighs l[2], l[1] and l[0].
          const int z = 2 * x - y;
          const int i = x - (y >> 1);
          if (z >= 0 && (z & 1) == 0)
            v = (P(i - 1, -1) + P(i, -1) + 1) >> 1;
          else if (z >= 0)
            v = (P(i - 2, -1) + 2 * P(i - 1, -1) + P(i, -1) + 2) >> 2;
          else if (z == -1)
            v = (P(-1, 0) + 2 * q + P(0, -1) + 2) >> 2;
          else
            v = (P(-1, y - 1) + 2 * P(-1, y - 2) + P(-1, y - 3) + 2) >> 2;
        } else if (mode == 6) {
          // Mode 5 with the roles of rows and columns, and of above and left, exchanged.
          const int z = 2 * y - x;
          const int i = y - (x >> 1);
          if (z >= 0 && (z & 1) == 0)
            v = (P(-1, i - 1) + P(-1, i) + 1) >> 1;
          else if (z >= 0)
            v = (P(-1, i - 2) + 2 * P(-1, i - 1) + P(-1, i) + 2) >> 2;
          else if (z == -1)
            v = (P(-1, 0) + 2 * q + P(0, -1) + 2) >> 2;
          else
            v = (P(x - 1, -1) + 2 * P(x - 2, -1) + P(x - 3, -1) + 2) >> 2;
        } else if (mode == 7) {
          // Every second row moves one sample along the above row; the highest index read is t[6],
          // at x = 3, y = 3.
          const int i = x + (y >> 1);
          if ((y & 1) == 0)
            v = (t[i] + t[i + 1] + 1) >> 1;
          else
            v = (t[i] + 2 * t[i + 1] + t[i + 2] + 2) >> 2;
        } else {
          // The left side ends at l[3], so from z = 5 on the last sample is repeated. At (1, 2), z
          // = 5 gives (l[2] + 3 * l[3] + 2) >> 2; beyond that it is plain l[3].
          const int z = x + 2 * y;
          const int i = y + (x >> 1);
          if (z > 5)
            v = l[3];
          else if (z == 5)
            v = (l[2] + 3 * l[3] + 2) >> 2;
          else if ((z & 1) == 0)
            v = (l[i] + l[i + 1] + 1) >> 1;
          else
            v = (l[i] + 2 * l[i + 1] + l[i + 2] + 2) >> 2;
        }
        put(x, y, v);
      }
    break;
  }
  }
  return 0;
}

int32_t PredictIntra16x16(const uint8_t *left, const uint8_t *top, const uint8_t *aboveLeft,
                          uint8_t *dst, int32_t leftStride, int32_t dstStride, uint32_t mode,
                          uint32_t availability) {
  // The above-right bit is masked off because this size does not use those samples; otherwise it
  // could demand a `top` pointer in vain.
  if (!ArgumentsAcceptable(left, top, aboveLeft, dst, leftStride, dstStride, mode,
                           availability & ~kAvailAboveRight, 3, 16))
    return kRefused;
  static const bool kNeeds[4][3] = {
      {true, false, false}, {false, true, false}, {false, false, false}, {true, true, true}};
  if (!HasNeeded(availability, kNeeds[mode][0], kNeeds[mode][1], kNeeds[mode][2]))
    return kRefused;
  switch (mode) {
  case 0:
    for (int y = 0; y < 16; ++y)
      memcpy(dst + y * dstStride, top, 16);
    break;
  case 1:
    for (int y = 0; y < 16; ++y)
      memset(dst + y * dstStride, left[y * leftStride], 16);
    break;
  case 2: {
    int sum = 0;
    const bool a = availability & kAvailAbove;
    const bool l = availability & kAvailLeft;
    if (a)
      for (int i = 0; i < 16; ++i)
        sum += top[i];
    if (l)
      for (int i = 0; i < 16; ++i)
        sum += left[i * leftStride];
    // Shifts match the sample count: 32 samples with both sides, 16 with one.
    const int dc = a && l ? (sum + 16) >> 5 : (a || l) ? (sum + 8) >> 4 : 128;
    Fill(dst, dstStride, 16, 16, static_cast<uint8_t>(dc));
    break;
  }
  case 3: {
    int h = 0;
    int v = 0;
    for (int i = 0; i < 8; ++i) {
      // The eighth pair reaches one sample before the row or column, which is the above-left
      // sample.
      const int pt = i == 7 ? *aboveLeft : top[6 - i];
      const int pl = i == 7 ? *aboveLeft : left[(6 - i) * leftStride];
      h += (i + 1) * (top[8 + i] - pt);
      v += (i + 1) * (left[(8 + i) * leftStride] - pl);
    }
    const int a = 16 * (left[15 * leftStride] + top[15]);
    // Slopes are in 1/32 sample. An above row rising by 2 per sample gives h = 4 * 204 = 816 and b
    // = (4080 + 32) >> 6 = 64, that is 2.
    const int b = (5 * h + 32) >> 6;
    const int c = (5 * v + 32) >> 6;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        dst[y * dstStride + x] = Clip255((a + b * (x - 7) + c * (y - 7) + 16) >> 5);
    break;
  }
  }
  return 0;
}

int32_t PredictIntraChroma(const uint8_t *left, const uint8_t *top, const uint8_t *aboveLeft,
                           uint8_t *dst, int32_t leftStride, int32_t dstStride, uint32_t mode,
                           uint32_t availability) {
  if (!ArgumentsAcceptable(left, top, aboveLeft, dst, leftStride, dstStride, mode,
                           availability & ~kAvailAboveRight, 3, 8))
    return kRefused;
  // The mode order differs from 16x16: here 0 is DC, 1 horizontal, 2 vertical and 3 plane.
  static const bool kNeeds[4][3] = {
      {false, false, false}, {false, true, false}, {true, false, false}, {true, true, true}};
  if (!HasNeeded(availability, kNeeds[mode][0], kNeeds[mode][1], kNeeds[mode][2]))
    return kRefused;
  const bool a = availability & kAvailAbove;
  const bool l = availability & kAvailLeft;
  switch (mode) {
  case 0:
    for (int by = 0; by < 2; ++by)
      for (int bx = 0; bx < 2; ++bx) {
        // Each 4x4 quarter takes its DC from the four samples directly above and beside it; the
        // null pointers go with a false flag in DcOf and are not read.
        const uint8_t *t = a ? top + 4 * bx : nullptr;
        const uint8_t *lf = l ? left + 4 * by * leftStride : nullptr;
        int dc;
        if (bx == by) // upper-left and lower-right: both sides
          dc = DcOf(t, lf, leftStride, a, l);
        else if (bx == 1) // upper right prefers the above samples
          dc = a ? DcOf(t, lf, leftStride, true, false) : DcOf(t, lf, leftStride, false, l);
        else // lower left prefers the left samples
          dc = l ? DcOf(t, lf, leftStride, false, true) : DcOf(t, lf, leftStride, a, false);
        Fill(dst + 4 * by * dstStride + 4 * bx, dstStride, 4, 4, static_cast<uint8_t>(dc));
      }
    break;
  case 1:
    for (int y = 0; y < 8; ++y)
      memset(dst + y * dstStride, left[y * leftStride], 8);
    break;
  case 2:
    for (int y = 0; y < 8; ++y)
      memcpy(dst + y * dstStride, top, 8);
    break;
  case 3: {
    int h = 0;
    int v = 0;
    for (int i = 0; i < 4; ++i) {
      // Same scheme as the 16x16 plane with four pairs, the last one ending at the above-left
      // sample.
      const int pt = i == 3 ? *aboveLeft : top[2 - i];
      const int pl = i == 3 ? *aboveLeft : left[(2 - i) * leftStride];
      h += (i + 1) * (top[4 + i] - pt);
      v += (i + 1) * (left[(4 + i) * leftStride] - pl);
    }
    const int aa = 16 * (left[7 * leftStride] + top[7]);
    // The factor 34 suits the shorter sum: a rise of 2 per sample gives h = 4 * 30 = 120 and again
    // b = 64.
    const int b = (34 * h + 32) >> 6;
    const int c = (34 * v + 32) >> 6;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        dst[y * dstStride + x] = Clip255((aa + b * (x - 3) + c * (y - 3) + 16) >> 5);
    break;
  }
  }
  return 0;
}

namespace {
// Null until SetIntraRoutines has run, so it has to be called before the routines are used.
std::atomic<IntraPredictor> g16x16{nullptr};
std::atomic<IntraPredictor> g4x4{nullptr};
std::atomic<IntraPredictor> gChroma{nullptr};
} // namespace

void SetIntraRoutines() {
  // Relaxed order is enough because the pointers lead to code and publish no other data; the three
  // stores are independent of each other.
  g16x16.store(PredictIntra16x16, std::memory_order_relaxed);
  g4x4.store(PredictIntra4x4, std::memory_order_relaxed);
  gChroma.store(PredictIntraChroma, std::memory_order_relaxed);
}

IntraRoutines GetIntraRoutines() {
  return {g16x16.load(std::memory_order_relaxed), g4x4.load(std::memory_order_relaxed),
          gChroma.load(std::memory_order_relaxed)};
}
