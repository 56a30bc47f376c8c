/*
 * Derives a frame's picture order count from its slice header and the PocState left by earlier
 * pictures. Type 0 extends the transmitted low bits with a tracked high part; the other types
 * build on the frame number plus an offset that grows at each wrap. Pictures have to arrive in
 * decoding order, because the wrap tests compare against the values stored by earlier calls.
 */
#include "video/h264/decoder/pic_order_cnt.h"

#include <algorithm>

namespace {

bool HasMemoryManagementReset(const SliceHeader *header, const NalUnitHeader *nal) {
  if (nal->nalRefIdc == 0 || nal->idrPicFlag || !header->marking.adaptiveMarking)
    return false;
  for (const MarkingOperation &op : header->marking.operations) {
    // Operation 0 ends the list, so a 5 stored behind it does not count.
    if (op.mmcoOp == 0)
      return false;
    if (op.mmcoOp == 5)
      return true;
  }
  return false;
}

// FrameNumOffset of 8.2.1.2 and 8.2.1.3; int64 keeps long streams from overflowing.
int64_t FrameNumOffset(const PocState *state, const SequenceParameterSet *sps,
                       const SliceHeader *header, const NalUnitHeader *nal) {
  if (nal->idrPicFlag)
    return 0;
  // A smaller frame number means a wrap: with maxFrameNum 16, going from 15 to 0 raises the offset
  // by 16, so the sum continues from 15 to 16.
  if (state->prevFrameNum > static_cast<int32_t>(header->frameNum))
    return int64_t{state->prevFrameNumOffset} + sps->maxFrameNum;
  return state->prevFrameNumOffset;
}

int64_t ExpectedPicOrderCnt(int64_t frameNumOffset, const SequenceParameterSet *sps,
                            const SliceHeader *header, const NalUnitHeader *nal) {
  const uint32_t cycle = sps->numRefFramesInPocCycle;
  int64_t absFrameNum = cycle ? frameNumOffset + header->frameNum : 0;
  if (nal->nalRefIdc == 0 && absFrameNum > 0)
    --absFrameNum;
  int64_t expected = 0;
  if (absFrameNum > 0) {
    int64_t deltaPerCycle = 0;
    for (uint32_t i = 0; i < cycle; ++i)
      deltaPerCycle += sps->offsetForRefFrame[i];
    // With offsets {2, 4} and absFrameNum 4, one full cycle gives 6 and inCycle 1 adds 2 + 4, so
    // expected is 12.
    const int64_t cycleCount = (absFrameNum - 1) / cycle;
    const int64_t inCycle = (absFrameNum - 1) % cycle;
    expected = cycleCount * deltaPerCycle;
    for (int64_t i = 0; i <= inCycle; ++i)
      expected += sps->offsetForRefFrame[i];
  }
  if (nal->nalRefIdc == 0)
    expected += sps->offsetForNonRefPic;
  return expected;
}

} // namespace

int32_t DecodePicOrderCnt(PocState *state, const SequenceParameterSet *sps,
                          const SliceHeader *header, const NalUnitHeader *nal) {
  const bool reset = HasMemoryManagementReset(header, nal);
  if (sps->pocType == 0) {
    if (nal->idrPicFlag) {
      state->prevPicOrderCntMsb = 0;
      state->prevPicOrderCntLsb = 0;
    }
    const int32_t maxLsb = static_cast<int32_t>(sps->maxPocLsb);
    const int32_t lsb = static_cast<int32_t>(header->pocLsb);
    const int32_t prevLsb = state->prevPicOrderCntLsb;
    int32_t msb = state->prevPicOrderCntMsb;
    // With maxLsb 16, 2 after 14 is a wrap and yields 16 + 2 = 18. A distance of exactly half the
    // range counts as forward in both tests.
    if (lsb < prevLsb && prevLsb - lsb >= maxLsb / 2)
      msb += maxLsb;
    else if (lsb > prevLsb && lsb - prevLsb > maxLsb / 2)
      msb -= maxLsb;
    const int32_t poc = msb + lsb + std::min(header->deltaPocBottom, 0);
    if (nal->nalRefIdc) {
      if (reset) {
        state->prevPicOrderCntMsb = 0;
        // The reset frame becomes 0, so the top field is kept relative to that: deltaPocBottom -2
        // leaves 2.
        state->prevPicOrderCntLsb = header->deltaPocBottom < 0 ? -header->deltaPocBottom : 0;
        return 0;
      }
      state->prevPicOrderCntMsb = msb;
      state->prevPicOrderCntLsb = lsb;
    }
    return poc;
  }
  const int64_t offset = FrameNumOffset(state, sps, header, nal);
  int64_t poc;
  if (sps->pocType == 1) {
    const int64_t top = ExpectedPicOrderCnt(offset, sps, header, nal) + header->deltaPoc0;
    poc = top + std::min<int64_t>(int64_t{sps->offsetForTopToBottomField} + header->deltaPoc1, 0);
  } else {
    // At offset 0, frame 3 gives 6 as a reference and 5 otherwise.
    poc = nal->idrPicFlag ? 0 : 2 * (offset + header->frameNum) - (nal->nalRefIdc == 0 ? 1 : 0);
  }
  state->prevFrameNum = reset ? 0 : static_cast<int32_t>(header->frameNum);
  state->prevFrameNumOffset = reset ? 0 : static_cast<int32_t>(offset);
  return reset ? 0 : static_cast<int32_t>(poc);
}
