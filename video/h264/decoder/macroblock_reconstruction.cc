/*
 * Rebuilds the samples of a macroblock by forming a prediction, adding the dequantised residual to
 * it in place and storing the result. ReconstructMacroblock drives the work: it points the picture
 * view at the macroblock, picks the picture or the buffer as target, branches on the type code and
 * adds the chroma residual last. One coefficient cursor is passed by address through all the
 * steps, so their order has to match the order in which the blocks were stored. Intra prediction
 * takes its outer neighbours from the picture, so neighbouring macroblocks must already have been
 * written there.
 */
#include "video/h264/decoder/macroblock_reconstruction.h"

#include <emmintrin.h>

#include <cstring>

#include "video/h264/decoder/cavlc.h"
#include "video/h264/decoder/inter_prediction.h"
#include "video/h264/decoder/intra_prediction.h"
#include "video/h264/dsp/kernel_dispatch.h"

namespace {

// Indexed by the clamped sum of luma QP and offset. Entries up to 29 map to themselves; above that
// chroma QP grows more slowly, ending at 39 for index 51.
const uint8_t kChromaQpTable[52] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                    13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
                                    26, 27, 28, 29, 29, 30, 31, 32, 32, 33, 34, 34, 35,
                                    35, 36, 36, 37, 37, 37, 38, 38, 38, 39, 39, 39, 39};

// Rows are packed without padding, so the sample before column 0 belongs to the previous row. The
// availability checks are what keep prediction from using it as a left neighbour.
int32_t LumaStep(const CurrentPicture *p) { return static_cast<int32_t>(p->widthMbs) * 16; }
int32_t ChromaStep(const CurrentPicture *p) { return static_cast<int32_t>(p->widthMbs) * 8; }

bool IntraAvailable(const MacroblockRecord *record, const MacroblockRecord *other,
                    int constrainedIntraPred) {
  if (!IsAvailableNeighbour(record, other))
    return false;
  // Base mode has code -2 and so falls in the inter class: constrained intra prediction excludes
  // such neighbours too.
  return !(constrainedIntraPred && IsInterClass(other->mbTypeCode));
}

// Never sets kAvailAboveRight, since the whole-macroblock predictors are handed only left, above
// and above-left samples.
uint32_t MbAvailability(const MacroblockRecord *r, int constrained) {
  uint32_t bits = 0;
  if (IntraAvailable(r, r->neighbourB, constrained))
    bits |= kAvailAbove;
  if (IntraAvailable(r, r->neighbourA, constrained))
    bits |= kAvailLeft;
  if (IntraAvailable(r, r->neighbourD, constrained))
    bits |= kAvailAboveLeft;
  return bits;
}

// Availability of a neighbouring 4x4 block for intra purposes.
bool BlockAvailable(MacroblockRecord *record, NeighbourBlock n, int constrained) {
  if (n.selector == kNotAvailable)
    return false;
  // A block of the current macroblock needs no slice or class test; the neighbour tables already
  // leave out blocks that come later in decoding order.
  if (n.selector == kSelectCurrent)
    return true;
  return IntraAvailable(record, GetNeighbourMb(record, n.selector), constrained);
}

// Bit n set for each luma block n with coefficients: a loop over the set bits skips the others
// without a branch per block, whose way would change from block to block.
uint32_t CodedLumaBlocks(const uint8_t *counts) {
  const __m128i zero = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(counts)),
                                      _mm_setzero_si128());
  return ~static_cast<uint32_t>(_mm_movemask_epi8(zero)) & 0xFFFF;
}

// Bit i set for each chroma block i (Cb 0..3, Cr 4..7) with coefficients or a DC.
uint32_t CodedChromaBlocks(const uint8_t *counts, const int16_t dc[8]) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i noCounts =
      _mm_cmpeq_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(counts)), zero);
  // The pack narrows each 16-bit mask to a byte (0xFFFF is -1 and stays 0xFF), so it lines up with
  // the count mask. A block is skipped only when both its count and its DC are zero. The aligned
  // load requires dc to be 16-byte aligned.
  const __m128i noDc = _mm_packs_epi16(
      _mm_cmpeq_epi16(_mm_load_si128(reinterpret_cast<const __m128i *>(dc)), zero), zero);
  return ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_and_si128(noCounts, noDc))) & 0xFF;
}

// The block serves as both prediction and destination, so the prediction must already be in it.
// With count 0 nothing is unpacked and the cursor stays put; the residual then comes from dc
// alone.
void AddResidual4x4(uint8_t *block, int32_t step, const uint8_t **coefficients, int32_t qp,
                    int count, const int16_t *dc) {
  alignas(16) int16_t values[16];
  if (count)
    UnpackCoefficients16(coefficients, values);
  DequantTransformAdd4x4(block, count ? values : nullptr, dc, block, step, step, qp, count);
}

// Derives the prediction mode of luma block n, records it for later blocks and macroblocks, and
// predicts into the buffer. Returns 1 when the predictor refuses the mode.
int RunIntra4x4Prediction(MacroblockRecord *record, uint8_t *block, const ParsedMacroblock *parsed,
                          uint8_t *pictureLuma, int32_t step, int constrained, int n) {
  const NeighbourBlockTables &tables = GetNeighbourBlockTables();
  const bool a = BlockAvailable(record, tables.left[n], constrained);
  const bool b = BlockAvailable(record, tables.above[n], constrained);
  // Mode 2 (DC) is the prediction when either neighbour is unavailable, and it also stands in for
  // a neighbour that is not I_NxN. Otherwise the smaller of the two modes wins: 0 on the left and
  // 5 above predict 0.
  uint32_t predicted = 2;
  if (a && b) {
    auto modeOf = [&](NeighbourBlock nb) -> uint32_t {
      const MacroblockRecord *mb = GetNeighbourMb(record, nb.selector);
      return mb->mbTypeCode == kMbINxN ? mb->intra4x4PredMode[nb.block] : 2;
    };
    const uint32_t ma = modeOf(tables.left[n]);
    const uint32_t mb = modeOf(tables.above[n]);
    predicted = ma < mb ? ma : mb;
  }
  uint32_t mode = predicted;
  if (!parsed->prevIntra4x4PredModeFlag[n]) {
    mode = static_cast<uint32_t>(parsed->remIntra4x4PredMode[n]);
    // The remaining mode never codes the predicted one, so values from it upwards move up by one.
    // With predicted 2, a coded 1 stays 1 and a coded 2 becomes 3.
    if (mode >= predicted)
      ++mode;
  }
  record->intra4x4PredMode[n] = static_cast<uint8_t>(mode);
  const bool c = BlockAvailable(record, tables.aboveRight[n], constrained);
  const bool d = BlockAvailable(record, tables.aboveLeft[n], constrained);
  uint32_t bits = (a ? kAvailLeft : 0) | (b ? kAvailAbove : 0) | (c ? kAvailAboveRight : 0) |
                  (d ? kAvailAboveLeft : 0);
  const int x = 4 * BlockX(n);
  const int y = 4 * BlockY(n);
  // Neighbours inside the macroblock are in the buffer (step 16), those outside it in the picture.
  // For n = 2 (x 0, y 4) the top row comes from the buffer but the left column from the picture.
  const uint8_t *top = y > 0 ? block - 16 : pictureLuma - step + x;
  const uint8_t *left;
  int32_t leftStep;
  if (x > 0) {
    left = block - 1;
    leftStep = 16;
  } else {
    left = pictureLuma + y * step - 1;
    leftStep = step;
  }
  // At x = 0 the corner lies in the picture's left column, one row up, so it cannot be reached
  // from top, which may point into the buffer. It has to be computed before the pointers are
  // cleared below.
  const uint8_t *topLeft = x > 0 ? top - 1 : left - leftStep;
  // Only pointers to samples that exist are handed out.
  if (!(bits & (kAvailAbove | kAvailAboveRight)))
    top = nullptr;
  if (!(bits & kAvailLeft))
    left = nullptr;
  if (!(bits & kAvailAboveLeft))
    topLeft = nullptr;
  return GetIntraRoutines().predict4x4(left, top, topLeft, block, leftStep, 16, mode, bits) ? 1 : 0;
}

int RunIntraChromaPrediction(MacroblockRecord *record, uint8_t *chromaBuffer,
                             const CurrentPicture *picture, uint32_t mode, int constrained) {
  const uint32_t bits = MbAvailability(record, constrained);
  const int32_t step = ChromaStep(picture);
  const IntraPredictor predict = GetIntraRoutines().predictChroma;
  for (int plane = 0; plane < 2; ++plane) {
    const uint8_t *p = plane == 0 ? picture->cb : picture->cr;
    // The predictor writes 8x8 samples with step 8, Cb at offset 256 of the block buffer and Cr 64
    // bytes later. Only prediction happens here; the residual follows in
    // ReconstructChromaResidual.
    if (predict(bits & kAvailLeft ? p - 1 : nullptr, bits & kAvailAbove ? p - step : nullptr,
                bits & kAvailAboveLeft ? p - step - 1 : nullptr, chromaBuffer + 64 * plane, step, 8,
                mode, bits))
      return 1;
  }
  return 0;
}

void ReconstructChromaResidual(const MacroblockRecord *record, const ParsedMacroblock *parsed,
                               const MacroblockSamples &target, const uint8_t **coefficients) {
  const int32_t qpc = ChromaQp(record->qp, record->chromaQpIndexOffset);
  alignas(16) int16_t dc[8] = {0};
  // Both DC blocks come before any AC block in the coefficient data, so they are unpacked in a
  // loop of their own. A plane without DC coefficients keeps its zeros.
  for (int plane = 0; plane < 2; ++plane)
    if (parsed->totalCoeff[kCountCbDc + plane]) {
      UnpackCoefficients4(coefficients, dc + 4 * plane);
      TransformDequantChromaDc(dc + 4 * plane, qpc);
    }
  const int32_t step = target.chromaStep;
  // Each pass handles the lowest set bit and then clears it, which keeps blocks in stored order.
  // Block 6 is the third of Cr: row 4, column 0.
  for (uint32_t coded = CodedChromaBlocks(parsed->totalCoeff + 16, dc); coded; coded &= coded - 1) {
    const int i = __builtin_ctz(coded);
    uint8_t *block = (i < 4 ? target.cb : target.cr) + 4 * step * ((i >> 1) & 1) + 4 * (i & 1);
    AddResidual4x4(block, step, coefficients, qpc, parsed->totalCoeff[16 + i], &dc[i]);
  }
}

int ReconstructIntra4x4(MacroblockRecord *record, BlockBuffer *buffer, int constrained,
                        const ParsedMacroblock *parsed, const uint8_t **coefficients,
                        const CurrentPicture *picture) {
  const int32_t step = LumaStep(picture);
  // Prediction and residual alternate block by block, because later blocks predict from the
  // finished samples of earlier ones.
  for (int n = 0; n < 16; ++n) {
    uint8_t *block = buffer->samples + 16 * 4 * BlockY(n) + 4 * BlockX(n);
    if (RunIntra4x4Prediction(record, block, parsed, picture->luma, step, constrained, n))
      return 1;
    if (parsed->totalCoeff[n])
      AddResidual4x4(block, 16, coefficients, record->qp, parsed->totalCoeff[n], nullptr);
  }
  return RunIntraChromaPrediction(record, buffer->samples + 256, picture,
                                  static_cast<uint32_t>(parsed->intraChromaPredMode), constrained);
}

MacroblockSamples PictureSamples(const CurrentPicture *picture) {
  return {picture->luma, LumaStep(picture), picture->cb, picture->cr, ChromaStep(picture)};
}

int ReconstructIntra16x16(MacroblockRecord *record, BlockBuffer *buffer, int constrained,
                          const ParsedMacroblock *parsed, const uint8_t **coefficients,
                          const CurrentPicture *picture) {
  alignas(16) int16_t dc[16] = {0};
  // The luma DC block is stored ahead of the sixteen AC blocks, so it must be unpacked first.
  if (parsed->totalCoeff[kCountLumaDc]) {
    UnpackCoefficients16(coefficients, dc);
    TransformDequantLumaDc(dc, record->qp);
  }
  const uint32_t bits = MbAvailability(record, constrained);
  const int32_t step = LumaStep(picture);
  const uint8_t *p = picture->luma;
  if (GetIntraRoutines().predict16x16(
          bits & kAvailLeft ? p - 1 : nullptr, bits & kAvailAbove ? p - step : nullptr,
          bits & kAvailAboveLeft ? p - step - 1 : nullptr, buffer->samples, step, 16,
          Intra16x16PredMode(parsed->mbTypeCode), bits))
    return 1;
  for (int n = 0; n < 16; ++n) {
    const int bx = BlockX(n);
    const int by = BlockY(n);
    // Blocks run in decoding order but the DC values lie in raster order: n = 2 is at column 0,
    // row 1 and takes dc[4].
    const int16_t *blockDc = &dc[by * 4 + bx];
    const int count = parsed->totalCoeff[n];
    if (count == 0 && *blockDc == 0)
      continue;
    AddResidual4x4(buffer->samples + 64 * by + 4 * bx, 16, coefficients, record->qp, count,
                   blockDc);
  }
  return RunIntraChromaPrediction(record, buffer->samples + 256, picture,
                                  static_cast<uint32_t>(parsed->intraChromaPredMode), constrained);
}

} // namespace

// Clamps the sum to 0..51 before the lookup, so that a large offset cannot index outside the
// table. For example qp 40 with offset 2 gives index 42 and returns 37.
int32_t ChromaQp(int32_t qp, int32_t offset) {
  int32_t q = qp + offset;
  q = q < 0 ? 0 : q > 51 ? 51 : q;
  return kChromaQpTable[q];
}

void WriteMbToPicture(const CurrentPicture *picture, const BlockBuffer *buffer) {
  CopyBlock16x16(buffer->samples, 16, picture->luma, LumaStep(picture));
  CopyBlock8x8(buffer->samples + 256, 8, picture->cb, ChromaStep(picture));
  CopyBlock8x8(buffer->samples + 320, 8, picture->cr, ChromaStep(picture));
}

void CopyPictureMbToBuffer(const CurrentPicture *picture, BlockBuffer *buffer) {
  for (int y = 0; y < 16; ++y)
    memcpy(buffer->samples + 16 * y, picture->luma + y * LumaStep(picture), 16);
  for (int y = 0; y < 8; ++y) {
    memcpy(buffer->samples + 256 + 8 * y, picture->cb + y * ChromaStep(picture), 8);
    memcpy(buffer->samples + 320 + 8 * y, picture->cr + y * ChromaStep(picture), 8);
  }
}

int ReconstructMacroblock(MacroblockRecord *record, const ParsedMacroblock *parsed,
                          CurrentPicture *picture, const DecodedPictureBuffer *dpb, int32_t *qp,
                          uint32_t mbAddr, int constrainedIntraPred, BlockBuffer *buffer) {
  ++record->decodeCount;
  // Set before prediction, because intra 4x4 mode derivation reads the type back from this same
  // record when a neighbouring block lies in the current macroblock.
  record->mbTypeCode = parsed->mbTypeCode;
  // Has to precede the choice of target, which copies the sample pointers set here.
  PointAtMb(picture, mbAddr);
  const int32_t code = parsed->mbTypeCode;
  // An inter macroblock decoded for the first time is predicted and reconstructed in the picture
  // itself, which saves the copy; a repeated decoding (of a redundant slice) leaves the picture
  // as it is, and the rest work in the buffer.
  const bool inPicture = code != kMbBaseMode && IsInterClass(code) && record->decodeCount <= 1;
  const MacroblockSamples target =
      inPicture ? PictureSamples(picture) : BlockBufferSamples(buffer->samples);
  if (code == kMbIPcm) {
    record->qp = 0;
    // Neighbouring blocks take 16 as the coefficient count of an I_PCM block when choosing their
    // CAVLC table. The QP recorded is 0, while the running *qp is left alone for the next
    // macroblock.
    memset(record->totalCoeff, 16, 24);
    record->totalCoeff[kCountLumaDc] = record->totalCoeff[kCountCbDc] =
        record->totalCoeff[kCountCrDc] = 0;
    if (record->decodeCount > 1)
      return 0;
    for (int i = 0; i < 384; ++i)
      buffer->samples[i] = static_cast<uint8_t>(parsed->pcmSamples[i]);
    WriteMbToPicture(picture, buffer);
    return 0;
  }
  if (code == kMbBaseMode) {
    // No reference and no motion, as for an intra macroblock: what inter neighbours predict
    // vectors from and what the deblocking compares.
    for (int i = 0; i < 4; ++i) {
      record->refIdx[i] = -1;
      record->refPicture[i] = nullptr;
    }
    memset(record->mv, 0, sizeof(record->mv));
    // The samples already in the picture become the prediction, to which the residual is added in
    // the buffer.
    CopyPictureMbToBuffer(picture, buffer);
  } else if (IsInterClass(code)) {
    if (PredictInterMacroblock(record, parsed, dpb, picture, target))
      return 1;
    // A skipped macroblock has no residual, so its prediction is final. It takes the running QP
    // unchanged.
    if (code == kMbPSkip) {
      memset(record->totalCoeff, 0, kCountSlots);
      record->qp = *qp;
      return 0;
    }
  }
  memcpy(record->totalCoeff, parsed->totalCoeff, kCountSlots);
  // The running QP wraps modulo 52, and a single correction is enough for the standard's delta
  // range of -26 to 25: 50 plus 5 gives 55, stored as 3.
  if (parsed->mbQpDelta) {
    *qp += parsed->mbQpDelta;
    if (*qp < 0)
      *qp += 52;
    else if (*qp >= 52)
      *qp -= 52;
  }
  record->qp = *qp;
  const uint8_t *coefficients = parsed->coefficients;
  if (code == kMbINxN) {
    if (ReconstructIntra4x4(record, buffer, constrainedIntraPred, parsed, &coefficients, picture))
      return 1;
  } else if (code >= kMbI16x16First) {
    if (ReconstructIntra16x16(record, buffer, constrainedIntraPred, parsed, &coefficients, picture))
      return 1;
  } else {
    // Inter and base-mode luma: the prediction is already in target, so only coded blocks are
    // touched.
    for (uint32_t coded = CodedLumaBlocks(parsed->totalCoeff); coded; coded &= coded - 1) {
      const int n = __builtin_ctz(coded);
      AddResidual4x4(target.luma + 4 * target.lumaStep * BlockY(n) + 4 * BlockX(n), target.lumaStep,
                     &coefficients, *qp, parsed->totalCoeff[n], nullptr);
    }
  }
  ReconstructChromaResidual(record, parsed, target, &coefficients);
  // In-picture results are already in place, and a repeated decoding must not overwrite the first
  // one.
  if (!inPicture && record->decodeCount <= 1)
    WriteMbToPicture(picture, buffer);
  return 0;
}
