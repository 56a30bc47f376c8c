/*
 * Wraps the sample kernels in entries that check their arguments, and lists those entries per
 * kernel level in the tables that kernel_dispatch.cc indexes. An entry is a template instantiated
 * on its kernel, or on a function that picks a kernel by width and fraction. It returns an error
 * before any sample is touched, or runs the kernel and returns kKernelOk. The interpolation
 * entries also pack their arguments into a parameter record and, for sizes no single kernel call
 * covers, split the block into tiles. The code keeps no state that changes, so entries can run
 * concurrently on separate blocks.
 */
#include "video/h264/dsp/kernel_entries.h"

#include <cstddef>

#include "video/h264/dsp/chroma_interp_generic.h"
#include "video/h264/dsp/chroma_interp_ssse3.h"
#include "video/h264/dsp/dc_transform_kernels.h"
#include "video/h264/dsp/deblock_kernel.h"
#include "video/h264/dsp/deblock_kernels.h"
#include "video/h264/dsp/interp_params.h"
#include "video/h264/dsp/luma_interp_generic.h"
#include "video/h264/dsp/luma_interp_ssse3.h"
#include "video/h264/dsp/reconstruction_sse2.h"

namespace {

constexpr int32_t kHighestQp = 51;

// The cast folds both bounds into one comparison: -1 becomes 4294967295 and fails like 52 does,
// while 0 and 51 pass.
bool QpOutOfRange(int32_t qp) { return static_cast<uint32_t>(qp) > kHighestQp; }

// The kernel is a template argument, so each instantiation has the plain signature the tables need
// and calls its kernel directly, not through a second pointer.
template <DeblockKernel kKernel>
int32_t DeblockEntryFor(uint8_t *pixels, int32_t stride, const uint8_t *alpha, const uint8_t *beta,
                        const uint8_t *tc0, const uint8_t *bs) {
  if (!pixels || !alpha || !beta || !tc0 || !bs)
    return kKernelNullPointer;
  kKernel(pixels, stride, alpha, beta, tc0, bs);
  return kKernelOk;
}

template <DeblockBothChromaKernel kKernel>
int32_t DeblockBothChromaEntryFor(uint8_t *const planes[2], int32_t stride, const uint8_t *alpha,
                                  const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs) {
  // The array pointer is tested before its elements, since planes[0] cannot be read through a null
  // planes.
  if (!planes || !planes[0] || !planes[1] || !alpha || !beta || !tc0 || !bs)
    return kKernelNullPointer;
  kKernel(planes, stride, alpha, beta, tc0, bs);
  return kKernelOk;
}

template <void (*kKernel)(int16_t *, int32_t)>
int32_t DcTransformEntryFor(int16_t *block, int32_t qp) {
  if (!block)
    return kKernelNullPointer;
  // Tested before the kernel runs because the transform works in place: a rejected call must leave
  // block as it was.
  if (QpOutOfRange(qp))
    return kKernelQpOutOfRange;
  kKernel(block, qp);
  return kKernelOk;
}

template <void (*kKernel)(const uint8_t *, int16_t *, const int16_t *, uint8_t *, int32_t, int32_t,
                          int32_t, int32_t)>
int32_t Add4x4EntryFor(const uint8_t *pred, int16_t *coeffs, const int16_t *dc, uint8_t *dst,
                       int32_t pred_step, int32_t dst_step, int32_t qp, int32_t ac) {
  if (!pred || !dst)
    return kKernelNullPointer;
  if (QpOutOfRange(qp))
    return kKernelQpOutOfRange;
  // coeffs may be missing only when dc is given and ac is 0, as the kernel then works from the DC
  // alone. With dc null the DC has to come from coeffs[0], and with ac nonzero the other
  // coefficients are needed. This test follows the QP test, so a call wrong in both ways reports
  // the QP.
  if (!coeffs && (!dc || ac))
    return kKernelNullPointer;
  kKernel(pred, coeffs, dc, dst, pred_step, dst_step, qp, ac);
  return kKernelOk;
}

template <void (*kKernel)(const uint8_t *, int32_t, uint8_t *, int32_t)>
int32_t CopyEntryFor(const uint8_t *src, int32_t src_step, uint8_t *dst, int32_t dst_step) {
  if (!src || !dst)
    return kKernelNullPointer;
  kKernel(src, src_step, dst, dst_step);
  return kKernelOk;
}

// The kernels serve blocks of 4, 8 or 16 columns and up to 16 rows; the entries cut every size
// they accept into such tiles, so that no kernel runs on a size it was not written for.
constexpr int32_t kLumaTileRows = 16;

bool IsTileWidth(int32_t width) { return width == 4 || width == 8 || width == 16; }

// The generic table has one kernel per fraction slot for all tile widths. The width stays in the
// signature so that this function and WidthLumaKernel fit the same template parameter; the kernel
// gets it from the parameter record.
LumaInterpKernel GenericLumaKernel(int32_t /*width*/, int32_t slot) {
  return LumaInterpGenericTable[slot];
}

LumaInterpKernel WidthLumaKernel(int32_t width, int32_t slot) {
  // Doubling the width moves it into bits 4 and 5, above the 16 slots: width 4 gives 8, masked to
  // 0, width 8 gives 16 and width 16 gives 32. Width 8 at slot 6 thus picks entry 22. Only tile
  // widths may come in here; 12 would give 24, masked to 16, and pick the kernel for 8 columns.
  return LumaInterpWidthTable[((width * 2) & 0x30) | slot];
}

// Out of line, so that the one-tile path of the entry keeps a small frame.
template <LumaInterpKernel (*kChooseKernel)(int32_t width, int32_t slot)>
[[gnu::noinline]] void InterpolateLumaTiles(const uint8_t *src, int32_t src_step, uint8_t *dst,
                                            int32_t dst_step, int32_t slot, BlockSize size) {
  for (int32_t y = 0; y < size.height; y += kLumaTileRows) {
    // The last row of tiles takes what is left: height 20 gives 16 rows, then 4.
    const int32_t rows = size.height - y < kLumaTileRows ? size.height - y : kLumaTileRows;
    int32_t columns = 0;
    for (int32_t x = 0; x < size.width; x += columns) {
      const int32_t left = size.width - x;
      // Takes the widest tile that still fits, so width 28 is cut into 16, 8 and 4. The width must
      // be a multiple of 4, as the entry ensures; otherwise the last tile would run past the
      // block.
      columns = left >= 16 ? 16 : (left >= 8 ? 8 : 4);
      // y is widened before the multiplication so that the row offset is computed as ptrdiff_t,
      // which also keeps it right for a negative step.
      const LumaInterpParams params{src + static_cast<ptrdiff_t>(y) * src_step + x,
                                    src_step,
                                    dst + static_cast<ptrdiff_t>(y) * dst_step + x,
                                    dst_step,
                                    columns,
                                    rows};
      kChooseKernel(columns, slot)(&params);
    }
  }
}

template <LumaInterpKernel (*kChooseKernel)(int32_t width, int32_t slot)>
int32_t InterpolateLumaEntryFor(const uint8_t *src, int32_t src_step, uint8_t *dst,
                                int32_t dst_step, int32_t dx, int32_t dy, BlockSize size) {
  if (!src || !dst)
    return kKernelNullPointer;
  // One test covers both fractions: a value above 3 or below 0 has a bit set outside the low two,
  // and the OR keeps it. dx 1 with dy 4 gives 5 and is rejected.
  if (static_cast<uint32_t>(dx | dy) > 3)
    return kKernelOffsetOutOfRange;
  // The mask leaves bits 2 to 4, which admits widths 0, 4, ..., 28 and rejects 32, 6 and negative
  // values. Height needs its own sign test, because -4 also has its low two bits clear.
  if ((size.width & ~0x1C) || (size.height & 3) || size.height < 0)
    return kKernelUnsupportedSize;
  // Row dy, column dx of a 4 by 4 grid: dx 2, dy 1 gives slot 6. The range check above keeps the
  // slot in 0..15.
  const int32_t slot = dy * 4 + dx;
  // Every partition a macroblock has is one tile.
  if (IsTileWidth(size.width) && size.height <= kLumaTileRows) {
    // A height of 0 at a tile width also comes this way, so the kernels have to accept zero rows.
    const LumaInterpParams params{src, src_step, dst, dst_step, size.width, size.height};
    kChooseKernel(size.width, slot)(&params);
  } else {
    // Takes widths 0, 12, 20, 24 and 28, and heights above 16. Width 0 runs no kernel and still
    // returns kKernelOk.
    InterpolateLumaTiles<kChooseKernel>(src, src_step, dst, dst_step, slot, size);
  }
  return kKernelOk;
}

template <LumaHalfSampleKernel kKernel>
int32_t InterpolateHalfSamplesEntryFor(const uint8_t *src, int32_t src_step, int32_t column_shift,
                                       int32_t row_shift, const HalfSampleBlocks &blocks,
                                       BlockSize size) {
  if (!src || !blocks.horizontal || !blocks.vertical || !blocks.centre)
    return kKernelNullPointer;
  // Adding 1 maps the allowed shifts -1 and 0 to 0 and 1. A shift of 1 becomes 2, and -2 becomes
  // -1, which is huge as unsigned; both are rejected.
  if (static_cast<uint32_t>(column_shift + 1) > 1 || static_cast<uint32_t>(row_shift + 1) > 1)
    return kKernelOffsetOutOfRange;
  // There is no tiling here, so the size must fit one kernel call. The unsigned comparison rejects
  // negative heights along with those above 16.
  if (!IsTileWidth(size.width) || (size.height & 3) ||
      static_cast<uint32_t>(size.height) > kLumaTileRows)
    return kKernelUnsupportedSize;
  // The record is filled by position. horizontal, vertical and centre have the same type, so a
  // swapped pair would compile and send the predictions to the wrong blocks.
  const LumaHalfSampleParams params{
      src,           src_step,        column_shift, row_shift,  blocks.horizontal, blocks.vertical,
      blocks.centre, blocks.dst_step, size.width,   size.height};
  kKernel(&params);
  return kKernelOk;
}

ChromaInterpKernel GenericChromaKernel(int32_t /*width*/, int32_t slot) {
  return ChromaInterpGenericTable[slot];
}

ChromaInterpKernel WidthChromaKernel(int32_t width, int32_t slot) {
  // Bits 2 and 3 of the width select a group of four slots: width 2 gives 0, 4 gives 4 and 8 gives
  // 8. Width 4 at slot 3 picks entry 7.
  return ChromaInterpWidthTable[(width & 0xC) | slot];
}

// The chroma kernels serve 2, 4 or 8 columns and any even number of rows.
template <ChromaInterpKernel (*kChooseKernel)(int32_t width, int32_t slot)>
[[gnu::noinline]] void InterpolateChromaTiles(const uint8_t *src, int32_t src_step, uint8_t *dst,
                                              int32_t dst_step, int32_t dx, int32_t dy,
                                              int32_t slot, BlockSize size) {
  int32_t columns = 0;
  for (int32_t x = 0; x < size.width; x += columns) {
    const int32_t left = size.width - x;
    // Width 14 is cut into 8, 4 and 2. An even width always ends exactly, and only columns are
    // cut: each tile keeps the full height.
    columns = left >= 8 ? 8 : (left >= 4 ? 4 : 2);
    const ChromaInterpParams params{src + x, src_step, dst + x, dst_step,
                                    dx,      dy,       columns, size.height};
    kChooseKernel(columns, slot)(&params);
  }
}

int32_t CheckChromaArguments(const uint8_t *src, const uint8_t *dst, int32_t dx, int32_t dy,
                             BlockSize size) {
  if (!src || !dst)
    return kKernelNullPointer;
  // Works as the luma test does, with three bits per fraction: 7 passes, while 8 and -1 fail.
  if (static_cast<uint32_t>(dx | dy) > 7)
    return kKernelOffsetOutOfRange;
  // Bits 1 to 3 may be set, so widths 0, 2, ..., 14 pass and 16 fails. The sign test on height is
  // needed because -2 is even as well.
  if ((size.width & ~0xE) || (size.height & 1) || size.height < 0)
    return kKernelUnsupportedSize;
  return kKernelOk;
}

template <ChromaInterpKernel (*kChooseKernel)(int32_t width, int32_t slot)>
void InterpolateChroma(const uint8_t *src, int32_t src_step, uint8_t *dst, int32_t dst_step,
                       int32_t dx, int32_t dy, BlockSize size) {
  // Bit 0 tells whether dx is nonzero and bit 1 whether dy is: dx 3, dy 0 gives slot 1 and dx 0,
  // dy 5 gives slot 2. The slot only picks the kernel; the exact fractions reach it through the
  // record.
  const int32_t slot = (dy != 0) * 2 + (dx != 0);
  // Arguments must have passed CheckChromaArguments, as nothing is tested again from here on.
  if (size.width == 2 || size.width == 4 || size.width == 8) {
    const ChromaInterpParams params{src, src_step, dst, dst_step, dx, dy, size.width, size.height};
    kChooseKernel(size.width, slot)(&params);
  } else {
    InterpolateChromaTiles<kChooseKernel>(src, src_step, dst, dst_step, dx, dy, slot, size);
  }
}

template <ChromaInterpKernel (*kChooseKernel)(int32_t width, int32_t slot)>
int32_t InterpolateChromaEntryFor(const uint8_t *src, int32_t src_step, uint8_t *dst,
                                  int32_t dst_step, int32_t dx, int32_t dy, BlockSize size) {
  const int32_t result = CheckChromaArguments(src, dst, dx, dy, size);
  if (result == kKernelOk)
    InterpolateChroma<kChooseKernel>(src, src_step, dst, dst_step, dx, dy, size);
  return result;
}

template <ChromaInterpKernel (*kChooseKernel)(int32_t width, int32_t slot)>
int32_t InterpolateChromaPairEntryFor(const uint8_t *const src[2], int32_t src_step,
                                      uint8_t *const dst[2], int32_t dst_step, int32_t dx,
                                      int32_t dy, BlockSize size) {
  if (!src || !dst)
    return kKernelNullPointer;
  // Both planes are checked before either is predicted, so a null pointer in the second pair
  // leaves the first destination unwritten too.
  int32_t result = CheckChromaArguments(src[0], dst[0], dx, dy, size);
  if (result == kKernelOk)
    result = CheckChromaArguments(src[1], dst[1], dx, dy, size);
  if (result != kKernelOk)
    return result;
  InterpolateChroma<kChooseKernel>(src[0], src_step, dst[0], dst_step, dx, dy, size);
  InterpolateChroma<kChooseKernel>(src[1], src_step, dst[1], dst_step, dx, dy, size);
  return kKernelOk;
}

using namespace h264;

// These constants name the instantiations for the tables below. Being constexpr, they let the
// tables be initialised at compile time, so a call made during another file's static
// initialisation already finds them filled.
constexpr DeblockEntry kLumaVerticalSse2 = DeblockEntryFor<DeblockLumaVerticalSse2>;
constexpr DeblockEntry kLumaHorizontalSse2 = DeblockEntryFor<DeblockLumaHorizontalSse2>;
constexpr DeblockEntry kLumaHorizontalSsse3 = DeblockEntryFor<DeblockLumaHorizontalSsse3>;
constexpr DeblockEntry kChromaVerticalSse2 = DeblockEntryFor<DeblockChromaVerticalSse2>;
constexpr DeblockEntry kChromaHorizontalSse2 = DeblockEntryFor<DeblockChromaHorizontalSse2>;
constexpr DeblockEntry kChromaHorizontalSsse3 = DeblockEntryFor<DeblockChromaHorizontalSsse3>;
constexpr DeblockBothChromaEntry kBothChromaVerticalSse2 =
    DeblockBothChromaEntryFor<DeblockBothChromaVerticalSse2>;
constexpr DeblockBothChromaEntry kBothChromaHorizontalSse2 =
    DeblockBothChromaEntryFor<DeblockBothChromaHorizontalSse2>;
constexpr DeblockBothChromaEntry kBothChromaHorizontalSsse3 =
    DeblockBothChromaEntryFor<DeblockBothChromaHorizontalSsse3>;
constexpr DcTransformEntry kLumaDcSse2 = DcTransformEntryFor<TransformDequantLumaDcSse2>;
constexpr DcTransformEntry kLumaDcSsse3 = DcTransformEntryFor<TransformDequantLumaDcSsse3>;
constexpr DcTransformEntry kLumaDcSse41 = DcTransformEntryFor<TransformDequantLumaDcSse41>;
constexpr DcTransformEntry kChromaDcSse2 = DcTransformEntryFor<TransformDequantChromaDcSse2>;
constexpr DcTransformEntry kChromaDcSsse3 = DcTransformEntryFor<TransformDequantChromaDcSsse3>;
constexpr DcTransformEntry kChromaDcSse41 = DcTransformEntryFor<TransformDequantChromaDcSse41>;
constexpr Add4x4Entry kAdd4x4Sse2 = Add4x4EntryFor<DequantTransformAdd4x4Sse2>;
constexpr CopyEntry kCopy8Sse2 = CopyEntryFor<CopyBlock8x8Sse2>;
constexpr CopyEntry kCopy16Sse2 = CopyEntryFor<CopyBlock16x16Sse2>;
constexpr InterpEntry kLumaGeneric = InterpolateLumaEntryFor<GenericLumaKernel>;
constexpr InterpEntry kLumaWidth = InterpolateLumaEntryFor<WidthLumaKernel>;
constexpr HalfSampleEntry kHalfSamplesGeneric =
    InterpolateHalfSamplesEntryFor<LumaHalfSamplesGeneric>;
constexpr HalfSampleEntry kHalfSamplesSsse3 = InterpolateHalfSamplesEntryFor<LumaHalfSamplesSsse3>;
constexpr InterpEntry kChromaGeneric = InterpolateChromaEntryFor<GenericChromaKernel>;
constexpr InterpEntry kChromaWidth = InterpolateChromaEntryFor<WidthChromaKernel>;
constexpr InterpPairEntry kChromaPairGeneric = InterpolateChromaPairEntryFor<GenericChromaKernel>;
constexpr InterpPairEntry kChromaPairWidth = InterpolateChromaPairEntryFor<WidthChromaKernel>;

} // namespace

// Levels 5 and 6 run the level 4 builds: the decoder never selects them.
const DeblockEntry DeblockLumaVerticalEdgesEntries[kKernelLevelCount] = {
    kLumaVerticalSse2, kLumaVerticalSse2, kLumaVerticalSse2, kLumaVerticalSse2,
    kLumaVerticalSse2, kLumaVerticalSse2, kLumaVerticalSse2};
// The position in the list is the level. SSSE3 takes over at index 2. An initialiser left out
// would become a null pointer, called as soon as that level is selected.
const DeblockEntry DeblockLumaHorizontalEdgesEntries[kKernelLevelCount] = {
    kLumaHorizontalSse2,  kLumaHorizontalSse2,  kLumaHorizontalSsse3, kLumaHorizontalSsse3,
    kLumaHorizontalSsse3, kLumaHorizontalSsse3, kLumaHorizontalSsse3};
const DeblockEntry DeblockChromaVerticalEdgesEntries[kKernelLevelCount] = {
    kChromaVerticalSse2, kChromaVerticalSse2, kChromaVerticalSse2, kChromaVerticalSse2,
    kChromaVerticalSse2, kChromaVerticalSse2, kChromaVerticalSse2};
const DeblockEntry DeblockChromaHorizontalEdgesEntries[kKernelLevelCount] = {
    kChromaHorizontalSse2,  kChromaHorizontalSse2,  kChromaHorizontalSsse3, kChromaHorizontalSsse3,
    kChromaHorizontalSsse3, kChromaHorizontalSsse3, kChromaHorizontalSsse3};
const DeblockBothChromaEntry DeblockBothChromaVerticalEdgesEntries[kKernelLevelCount] = {
    kBothChromaVerticalSse2, kBothChromaVerticalSse2, kBothChromaVerticalSse2,
    kBothChromaVerticalSse2, kBothChromaVerticalSse2, kBothChromaVerticalSse2,
    kBothChromaVerticalSse2};
const DeblockBothChromaEntry DeblockBothChromaHorizontalEdgesEntries[kKernelLevelCount] = {
    kBothChromaHorizontalSse2,  kBothChromaHorizontalSse2,  kBothChromaHorizontalSsse3,
    kBothChromaHorizontalSsse3, kBothChromaHorizontalSsse3, kBothChromaHorizontalSsse3,
    kBothChromaHorizontalSsse3};
// The two DC transforms are the operations with three builds: SSE2 at levels 0 and 1, SSSE3 at 2
// and 3, SSE4.1 from 4 up.
const DcTransformEntry TransformDequantLumaDcEntries[kKernelLevelCount] = {
    kLumaDcSse2, kLumaDcSse2, kLumaDcSsse3, kLumaDcSsse3, kLumaDcSse41, kLumaDcSse41, kLumaDcSse41};
const DcTransformEntry TransformDequantChromaDcEntries[kKernelLevelCount] = {
    kChromaDcSse2,  kChromaDcSse2,  kChromaDcSsse3, kChromaDcSsse3,
    kChromaDcSse41, kChromaDcSse41, kChromaDcSse41};
// A single build serves every level; the full row keeps the lookup the same as for the other
// operations.
const Add4x4Entry DequantTransformAdd4x4Entries[kKernelLevelCount] = {
    kAdd4x4Sse2, kAdd4x4Sse2, kAdd4x4Sse2, kAdd4x4Sse2, kAdd4x4Sse2, kAdd4x4Sse2, kAdd4x4Sse2};
const CopyEntry CopyBlock8x8Entries[kKernelLevelCount] = {
    kCopy8Sse2, kCopy8Sse2, kCopy8Sse2, kCopy8Sse2, kCopy8Sse2, kCopy8Sse2, kCopy8Sse2};
const CopyEntry CopyBlock16x16Entries[kKernelLevelCount] = {
    kCopy16Sse2, kCopy16Sse2, kCopy16Sse2, kCopy16Sse2, kCopy16Sse2, kCopy16Sse2, kCopy16Sse2};
// The change at level 2 replaces the kernel-choosing function, not the checks or the tiling, so
// both variants accept the same sizes and fractions.
const InterpEntry InterpolateLumaBlockEntries[kKernelLevelCount] = {
    kLumaGeneric, kLumaGeneric, kLumaWidth, kLumaWidth, kLumaWidth, kLumaWidth, kLumaWidth};
const InterpEntry InterpolateChromaBlockEntries[kKernelLevelCount] = {
    kChromaGeneric, kChromaGeneric, kChromaWidth, kChromaWidth,
    kChromaWidth,   kChromaWidth,   kChromaWidth};
// Switches at the same level as the one-plane table, so at a given level a pair call and two
// single calls use the same kernels.
const InterpPairEntry InterpolateChromaBlocksEntries[kKernelLevelCount] = {
    kChromaPairGeneric, kChromaPairGeneric, kChromaPairWidth, kChromaPairWidth,
    kChromaPairWidth,   kChromaPairWidth,   kChromaPairWidth};
const HalfSampleEntry InterpolateLumaHalfSamplesEntries[kKernelLevelCount] = {
    kHalfSamplesGeneric, kHalfSamplesGeneric, kHalfSamplesSsse3, kHalfSamplesSsse3,
    kHalfSamplesSsse3,   kHalfSamplesSsse3,   kHalfSamplesSsse3};
