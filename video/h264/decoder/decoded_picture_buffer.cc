/*
 * Keeps decoded frames in dpbSize + 1 slots and decides which remain references, which wait for
 * output and which slot is decoded into next. AllocateDecodeBuffer hands out the last slot,
 * ReorderRefPicList builds the reference list for a slice, and MarkDecRefPic then marks the
 * picture, queues output and sorts the slots. The sort puts references first and free slots last,
 * and the other methods rely on that. fullness counts slots that are references or await output;
 * at dpbSize or below, it leaves the last slot free after a sort. Sorting moves slot contents, so
 * slot pointers and indices do not outlive it.
 */
#include "video/h264/decoder/decoded_picture_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kSlots = 17;
constexpr uint32_t kOutOfMemory = 0xFFFF;

bool IsReference(const DpbFrame &f) { return f.status != kNotReference; }
bool IsShortTermOrNonExisting(const DpbFrame &f) {
  return f.status == kShortTerm || f.status == kNonExisting;
}

// A picture still awaiting output keeps its slot, so fullness is left for OutputOnePicture to
// lower. The early return keeps a second call from counting twice.
void Unmark(DecodedPictureBuffer *dpb, DpbFrame *f) {
  if (!IsReference(*f))
    return;
  f->status = kNotReference;
  if (dpb->numRefFrames > 0)
    --dpb->numRefFrames;
  if (!f->toBeDisplayed && dpb->fullness > 0)
    --dpb->fullness;
}

int SortClass(const DpbFrame &f) {
  if (IsShortTermOrNonExisting(f))
    return 0;
  if (f.status == kLongTerm)
    return 1;
  return f.toBeDisplayed ? 2 : 3;
}

// References come out in initial P list order, so InitRefPicList can take the slots as they stand:
// short-term PicNum 7 and 5 with long-term 0 and 1 sort as 7, 5, 0, 1. Within the last two classes
// slots compare equal and the stable sort keeps their order.
bool SlotBefore(const DpbFrame &a, const DpbFrame &b) {
  const int ca = SortClass(a);
  const int cb = SortClass(b);
  if (ca != cb)
    return ca < cb;
  if (ca == 0)
    return a.picNum != b.picNum ? a.picNum > b.picNum : a.poc > b.poc;
  if (ca == 1)
    return a.picNum < b.picNum;
  return false;
}

void SortSlots(DecodedPictureBuffer *dpb, uint32_t count) {
  std::stable_sort(dpb->frames, dpb->frames + count, SlotBefore);
}

void Enqueue(DecodedPictureBuffer *dpb, const DpbFrame &f) {
  if (dpb->outputCount > dpb->dpbSize)
    return; // cannot happen while fullness stays within dpbSize; never write past the queue
  dpb->outputQueue[dpb->outputCount++] = {f.planes, f.pictureId, f.concealedMbs,
                                          f.isIdr,  dpb->width,  dpb->height};
}

// Queues the waiting picture with the lowest POC; returning 1 when none is left ends the callers'
// loops. A picture still used for reference keeps its slot, so fullness may not drop and a caller
// that needs room calls again.
uint32_t OutputOnePicture(DecodedPictureBuffer *dpb) {
  if (dpb->noReordering || dpb->dpbSize == 0)
    return 1;
  DpbFrame *best = nullptr;
  for (uint32_t i = 0; i <= dpb->dpbSize; ++i) {
    DpbFrame *f = &dpb->frames[i];
    if (f->toBeDisplayed && (!best || f->poc < best->poc))
      best = f;
  }
  if (!best)
    return 1;
  Enqueue(dpb, *best);
  best->toBeDisplayed = 0;
  if (!IsReference(*best) && dpb->fullness > 0)
    --dpb->fullness;
  return 0;
}

// Returns 0 when there is room for one more reference. The lowest PicNum is the oldest because of
// wrapping: with maxFrameNum 16 and current frame_num 2, frame 14 has PicNum -2 and goes before
// frame 1. Long-term frames are not dropped here, so with nothing else to remove the result is 1.
uint32_t SlidingWindow(DecodedPictureBuffer *dpb) {
  if (dpb->numRefFrames < dpb->maxRefFrames)
    return 0;
  if (dpb->numRefFrames < 1)
    return 1;
  DpbFrame *oldest = nullptr;
  for (uint32_t i = 0; i < dpb->numRefFrames && i <= dpb->dpbSize; ++i) {
    DpbFrame *f = &dpb->frames[i];
    if (IsShortTermOrNonExisting(*f) && (!oldest || f->picNum < oldest->picNum))
      oldest = f;
  }
  if (!oldest)
    return 1;
  Unmark(dpb, oldest);
  return 0;
}

void MarkAllNonReference(DecodedPictureBuffer *dpb) {
  for (uint32_t i = 0; i < 16 && i <= dpb->dpbSize; ++i)
    Unmark(dpb, &dpb->frames[i]);
  if (!dpb->noReordering)
    while (OutputOnePicture(dpb) == 0) {
    }
  dpb->prevRefFrameNum = 0;
  dpb->maxLongTermFrameIdx = kNoLongTermFrameIdx;
  dpb->numRefFrames = 0;
}

void UnmarkLongTerm(DecodedPictureBuffer *dpb, uint32_t longTermFrameIdx) {
  for (uint32_t i = 0; i < dpb->dpbSize; ++i) {
    DpbFrame *f = &dpb->frames[i];
    // For a long-term frame picNum holds its long-term index, stored there by operations 3 and 6.
    if (f->status == kLongTerm && static_cast<uint32_t>(f->picNum) == longTermFrameIdx)
      Unmark(dpb, f);
  }
}

void UnmarkLongTermAbove(DecodedPictureBuffer *dpb, uint32_t maxIdx) {
  for (uint32_t i = 0; i < dpb->dpbSize; ++i) {
    DpbFrame *f = &dpb->frames[i];
    // kNoLongTermFrameIdx means that no index is allowed, so long-term frames go whatever their
    // index; the comparison alone would keep them. A maxIdx of 1 keeps 0 and 1.
    if (f->status == kLongTerm &&
        (maxIdx == kNoLongTermFrameIdx || static_cast<uint32_t>(f->picNum) > maxIdx))
      Unmark(dpb, f);
  }
}

void SetDecoded(DecodedPictureBuffer *dpb, DpbFrame *f, int32_t status, int32_t picNum,
                uint32_t frameNum, int32_t poc) {
  f->status = status;
  f->picNum = picNum;
  f->frameNum = frameNum;
  f->poc = poc;
  f->toBeDisplayed = !dpb->noReordering;
}

// 0, 1 on a failed operation; *storedLongTerm tells that op 6 stored the picture.
uint32_t RunMarkingOperations(DecodedPictureBuffer *dpb, const DecRefPicMarking *marking,
                              uint32_t *frameNum, int32_t poc, bool *storedLongTerm) {
  DpbFrame *cur = dpb->current;
  for (const MarkingOperation &op : marking->operations) {
    // Computed anew for each operation, because operation 5 sets *frameNum to 0. The caller sees
    // that change too and stores the picture with frame_num 0.
    const int32_t picNumX = static_cast<int32_t>(*frameNum) - static_cast<int32_t>(op.diffPicNums);
    switch (op.mmcoOp) {
    case 0:
      return 0;
    case 1: {
      const int32_t i = FindRefPic(dpb, picNumX, 1);
      if (i >= 0)
        Unmark(dpb, &dpb->frames[i]);
      break;
    }
    case 2: {
      const int32_t i = FindRefPic(dpb, static_cast<int32_t>(op.longTermPicNum), 0);
      if (i >= 0)
        Unmark(dpb, &dpb->frames[i]);
      break;
    }
    case 3: {
      UnmarkLongTerm(dpb, op.longTermFrameIdx);
      const int32_t i = FindRefPic(dpb, picNumX, 1);
      // The short-term search also matches non-existing frames, which are refused here. The
      // counters stay as they are, since the frame remains a reference.
      if (i < 0 || dpb->frames[i].status != kShortTerm)
        return 1;
      dpb->frames[i].status = kLongTerm;
      dpb->frames[i].picNum = static_cast<int32_t>(op.longTermFrameIdx);
      break;
    }
    case 4:
      dpb->maxLongTermFrameIdx = op.maxLongTermFrameIdx;
      UnmarkLongTermAbove(dpb, op.maxLongTermFrameIdx);
      break;
    case 5:
      MarkAllNonReference(dpb);
      *frameNum = 0;
      break;
    case 6:
      // Operation 6 stores the current picture itself, after freeing the index and, if needed,
      // sliding one frame out. storedLongTerm keeps MarkDecRefPic from storing and counting it
      // again.
      UnmarkLongTerm(dpb, op.longTermFrameIdx);
      if (dpb->numRefFrames >= dpb->maxRefFrames)
        SlidingWindow(dpb);
      if (dpb->numRefFrames >= dpb->maxRefFrames)
        return 1;
      SetDecoded(dpb, cur, kLongTerm, static_cast<int32_t>(op.longTermFrameIdx), *frameNum, poc);
      ++dpb->numRefFrames;
      ++dpb->fullness;
      *storedLongTerm = true;
      break;
    default:
      return 1;
    }
  }
  return 0;
}

} // namespace

uint32_t InitDpb(DecodedPictureBuffer *dpb, uint32_t widthMbs, uint32_t heightMbs, uint32_t dpbSize,
                 uint32_t numRefFrames, uint32_t maxFrameNum, int32_t noReordering) {
  memset(dpb, 0, sizeof(*dpb));
  dpb->maxRefFrames = numRefFrames ? numRefFrames : 1;
  dpb->dpbSize = noReordering ? dpb->maxRefFrames : dpbSize;
  dpb->maxFrameNum = maxFrameNum;
  dpb->maxLongTermFrameIdx = kNoLongTermFrameIdx;
  dpb->noReordering = noReordering;
  dpb->width = 16 * widthMbs;
  dpb->height = 16 * heightMbs;
  if (dpb->dpbSize == 0)
    return 1;
  if (dpb->dpbSize > 16)
    dpb->dpbSize = 16;
  dpb->frames = static_cast<DpbFrame *>(calloc(kSlots, sizeof(DpbFrame)));
  dpb->refPicList = static_cast<DpbFrame **>(calloc(kSlots, sizeof(DpbFrame *)));
  dpb->outputQueue =
      static_cast<OutputQueueEntry *>(calloc(dpb->dpbSize + 1, sizeof(OutputQueueEntry)));
  // Whatever was allocated before a failure stays in dpb. FreeDpb can release it, because pointers
  // not yet set are null.
  if (!dpb->frames || !dpb->refPicList || !dpb->outputQueue)
    return kOutOfMemory;
  // Four luma rows of margin before the picture and more after it: kernels may read there.
  const size_t bytes = size_t{widthMbs} * (heightMbs * 3 + 1) * 128 + 47;
  for (uint32_t i = 0; i <= dpb->dpbSize; ++i) {
    DpbFrame *f = &dpb->frames[i];
    // A macroblock takes 384 bytes, and the margins add 128 per macroblock of width, half of it in
    // front. For 120x68 macroblocks that is 3133440 + 15360 + 47 bytes, with planes 7680 bytes
    // past the aligned start.
    f->allocation = calloc(1, bytes);
    if (!f->allocation)
      return kOutOfMemory;
    const uintptr_t aligned = (reinterpret_cast<uintptr_t>(f->allocation) + 15) & ~uintptr_t{15};
    f->planes = reinterpret_cast<uint8_t *>(aligned) + 64 * widthMbs;
  }
  return 0;
}

void FreeDpb(DecodedPictureBuffer *dpb) {
  // planes points inside allocation, so allocation is what gets freed. Plane pointers taken from
  // the output queue are dead after this.
  if (dpb->frames)
    for (uint32_t i = 0; i < kSlots; ++i)
      free(dpb->frames[i].allocation);
  free(dpb->frames);
  free(dpb->refPicList);
  free(dpb->outputQueue);
  memset(dpb, 0, sizeof(*dpb));
}

uint32_t ReinitDpb(DecodedPictureBuffer *dpb, uint32_t widthMbs, uint32_t heightMbs,
                   uint32_t dpbSize, uint32_t numRefFrames, uint32_t maxFrameNum,
                   int32_t noReordering) {
  FreeDpb(dpb);
  return InitDpb(dpb, widthMbs, heightMbs, dpbSize, numRefFrames, maxFrameNum, noReordering);
}

uint8_t *AllocateDecodeBuffer(DecodedPictureBuffer *dpb) {
  if (!dpb->frames)
    return nullptr;
  dpb->current = &dpb->frames[dpb->dpbSize];
  return dpb->current->planes;
}

void InitRefPicList(DecodedPictureBuffer *dpb) {
  if (!dpb->refPicList)
    return;
  // The entries point at slots, not at pictures, so the list must be rebuilt after a sort.
  // Non-existing frames hold a place in it too, and GetRefPicture returns null for them.
  for (uint32_t i = 0; i < kSlots; ++i)
    dpb->refPicList[i] = i < dpb->numRefFrames && i < dpb->dpbSize ? &dpb->frames[i] : nullptr;
}

uint8_t *GetRefPicture(const DecodedPictureBuffer *dpb, uint32_t refIdx) {
  if (refIdx > 16 || !dpb->refPicList)
    return nullptr;
  const DpbFrame *f = dpb->refPicList[refIdx];
  if (!f || (f->status != kShortTerm && f->status != kLongTerm))
    return nullptr;
  return f->planes;
}

const OutputQueueEntry *NextQueuedPicture(DecodedPictureBuffer *dpb) {
  if (dpb->outputIndex >= dpb->outputCount)
    return nullptr;
  // The entry lies in the queue itself and is overwritten after FillFrameNumGap or an IDR picture
  // resets the counts, so it has to be used before then.
  return &dpb->outputQueue[dpb->outputIndex++];
}

void FlushDpb(DecodedPictureBuffer *dpb) {
  if (!dpb->frames)
    return;
  dpb->flushed = 1;
  while (OutputOnePicture(dpb) == 0) {
  }
}

uint32_t FillFrameNumGap(DecodedPictureBuffer *dpb, uint32_t frameNum, int32_t isReference,
                         uint32_t gapsAllowed) {
  dpb->outputCount = 0;
  dpb->outputIndex = 0;
  if (!gapsAllowed)
    return 0;
  if (dpb->dpbSize == 0 || !dpb->frames)
    return 1;
  const uint32_t max = dpb->maxFrameNum;
  const uint32_t next = (dpb->prevRefFrameNum + 1) % max;
  if (frameNum != dpb->prevRefFrameNum && frameNum != next) {
    uint8_t *const sparePlanes = dpb->frames[dpb->dpbSize].planes;
    uint32_t created = 0;
    for (uint32_t u = next; u != frameNum;) {
      for (uint32_t i = 0; i < dpb->dpbSize; ++i) {
        DpbFrame *f = &dpb->frames[i];
        if (IsShortTermOrNonExisting(*f))
          f->picNum =
              static_cast<int32_t>(f->frameNum) - (f->frameNum > u ? static_cast<int32_t>(max) : 0);
      }
      if (SlidingWindow(dpb))
        return 1;
      while (dpb->fullness >= dpb->dpbSize)
        if (OutputOnePicture(dpb))
          return 1;
      DpbFrame *f = &dpb->frames[dpb->dpbSize];
      f->status = kNonExisting;
      f->frameNum = u;
      f->picNum = static_cast<int32_t>(u);
      f->poc = 0;
      f->toBeDisplayed = 0;
      ++dpb->fullness;
      ++dpb->numRefFrames;
      SortSlots(dpb, dpb->dpbSize + 1);
      ++created;
      u = (u + 1) % max;
      const uint32_t remaining = (frameNum + max - u) % max;
      // Bounds the work for a large gap to 2 * dpbSize frames. With max 256, dpbSize 4, previous
      // 10 and frameNum 200, it creates 11 to 14, jumps to 196 and ends with 199.
      if (created == dpb->dpbSize && remaining > dpb->dpbSize)
        u = (frameNum + max - dpb->dpbSize) % max;
    }
    DpbFrame *spare = &dpb->frames[dpb->dpbSize];
    // A picture output in the loop above may have freed the slot that is now last, and decoding
    // into it would overwrite the picture before it is read. Its buffer is exchanged for the one
    // that was spare on entry, which is not queued. planes and allocation move together so that
    // FreeDpb still frees the right block.
    for (uint32_t q = 0; q < dpb->outputCount; ++q) {
      if (dpb->outputQueue[q].planes != spare->planes)
        continue;
      for (uint32_t i = 0; i < dpb->dpbSize; ++i)
        if (dpb->frames[i].planes == sparePlanes) {
          std::swap(dpb->frames[i].planes, spare->planes);
          std::swap(dpb->frames[i].allocation, spare->allocation);
          break;
        }
      break;
    }
  }
  if (isReference && frameNum == dpb->prevRefFrameNum)
    return 1;
  // A non-reference picture leaves the value just before its own frame_num: after 5, a picture
  // with 9 leaves 8, the last frame filled in. For frame_num 0 this wraps to max - 1.
  if (isReference)
    dpb->prevRefFrameNum = frameNum;
  else if (frameNum != dpb->prevRefFrameNum)
    dpb->prevRefFrameNum = (frameNum + max - 1) % max;
  return 0;
}

uint32_t MarkDecRefPic(DecodedPictureBuffer *dpb, const DecRefPicMarking *marking,
                       const uint8_t *buffer, uint32_t frameNum, int32_t poc, int32_t isIdr,
                       uint32_t pictureId, uint32_t concealedMbs) {
  DpbFrame *cur = dpb->current;
  if (!cur || cur->planes != buffer || dpb->dpbSize == 0)
    return 1;
  uint32_t result = 0;
  if (!marking) {
    SetDecoded(dpb, cur, kNotReference, static_cast<int32_t>(frameNum), frameNum, poc);
    if (!dpb->noReordering)
      ++dpb->fullness;
  } else if (isIdr) {
    // Emptying the queue first makes room for the earlier pictures, which MarkAllNonReference
    // queues. The second reset discards them when they are not to be output.
    dpb->outputCount = dpb->outputIndex = 0;
    MarkAllNonReference(dpb);
    if (marking->noOutputOfPriorPics || dpb->noReordering)
      dpb->outputCount = dpb->outputIndex = 0;
    const bool longTerm = marking->longTermReference != 0;
    dpb->maxLongTermFrameIdx = longTerm ? 0 : kNoLongTermFrameIdx;
    SetDecoded(dpb, cur, longTerm ? kLongTerm : kShortTerm, 0, 0, 0);
    dpb->fullness = 1;
    dpb->numRefFrames = 1;
  } else {
    bool storedLongTerm = false;
    if (!marking->adaptiveMarking)
      result = SlidingWindow(dpb);
    else
      result = RunMarkingOperations(dpb, marking, &frameNum, poc, &storedLongTerm);
    if (!storedLongTerm) {
      if (dpb->numRefFrames < dpb->maxRefFrames) {
        SetDecoded(dpb, cur, kShortTerm, static_cast<int32_t>(frameNum), frameNum, poc);
        ++dpb->fullness;
        ++dpb->numRefFrames;
      } else {
        // Not kept for reference, but still shown: decoded pictures are never silently lost.
        SetDecoded(dpb, cur, kNotReference, static_cast<int32_t>(frameNum), frameNum, poc);
        if (!dpb->noReordering)
          ++dpb->fullness;
        result = 1;
      }
    }
  }
  cur->isIdr = isIdr;
  cur->pictureId = pictureId;
  cur->concealedMbs = concealedMbs;
  if (dpb->noReordering) {
    Enqueue(dpb, *cur);
  } else {
    // The new picture may have raised fullness to dpbSize + 1, leaving no slot to decode into. It
    // can itself be the one output, if its POC is the lowest.
    while (dpb->fullness > dpb->dpbSize)
      if (OutputOnePicture(dpb)) {
        result = 1;
        break;
      }
  }
  SortDpb(dpb);
  // After the sort this pointer may name another picture's slot, so AllocateDecodeBuffer has to
  // set it again.
  dpb->current = nullptr;
  return result;
}

int32_t FindRefPic(const DecodedPictureBuffer *dpb, int32_t picNum, int32_t isShortTerm) {
  for (uint32_t i = 0; i < dpb->maxRefFrames && i < dpb->dpbSize; ++i) {
    const DpbFrame &f = dpb->frames[i];
    const bool kind = isShortTerm ? IsShortTermOrNonExisting(f) : f.status == kLongTerm;
    if (kind && f.picNum == picNum)
      return static_cast<int32_t>(i);
  }
  return -1;
}

void SortDpb(DecodedPictureBuffer *dpb) {
  if (dpb->frames)
    SortSlots(dpb, dpb->dpbSize + 1);
}

uint32_t ReorderRefPicList(DecodedPictureBuffer *dpb, const RefListModification *list,
                           uint32_t frameNum, uint32_t numRefIdxActive) {
  if (!dpb->frames)
    return 1;
  const int32_t max = static_cast<int32_t>(dpb->maxFrameNum);
  const int32_t current = static_cast<int32_t>(frameNum);
  for (uint32_t i = 0; i < dpb->dpbSize; ++i) {
    DpbFrame *f = &dpb->frames[i];
    if (IsShortTermOrNonExisting(*f))
      f->picNum = static_cast<int32_t>(f->frameNum) -
                  (static_cast<int32_t>(f->frameNum) > current ? max : 0);
  }
  InitRefPicList(dpb);
  if (!list->modificationFlag)
    return 0;
  if (numRefIdxActive > 16)
    return 1;
  int32_t picNumPred = current;
  uint32_t refIdx = 0;
  for (const ListModificationEntry &entry : list->entries) {
    if (entry.modificationOp == 3)
      return 0;
    if (refIdx >= numRefIdxActive)
      return 1;
    int32_t slot;
    if (entry.modificationOp == 2) {
      slot = FindRefPic(dpb, static_cast<int32_t>(entry.longTermPicNum), 0);
    } else {
      const int32_t diff = static_cast<int32_t>(entry.absDiffPicNum);
      // The prediction stays in 0..max - 1, while the search uses wrapped PicNum. With max 16,
      // current 2 and a difference of 3, 2 - 3 gives -1, kept as 15 and looked up as 15 - 16 = -1,
      // the PicNum of frame 15.
      int32_t noWrap = entry.modificationOp == 0 ? picNumPred - diff : picNumPred + diff;
      if (noWrap < 0)
        noWrap += max;
      else if (noWrap >= max)
        noWrap -= max;
      picNumPred = noWrap;
      slot = FindRefPic(dpb, noWrap > current ? noWrap - max : noWrap, 1);
      if (slot >= 0 && dpb->frames[slot].status == kNonExisting)
        return 1;
    }
    if (slot < 0)
      return 1;
    DpbFrame *picture = &dpb->frames[slot];
    DpbFrame **l = dpb->refPicList;
    // Inserts the picture and removes its later duplicate. For A B C with 3 active entries and C
    // chosen, the shift and insertion give C A B C, and compaction leaves C A B. The shift needs
    // one entry beyond the active ones, which is why more than 16 is refused.
    for (uint32_t c = numRefIdxActive; c > refIdx; --c)
      l[c] = l[c - 1];
    l[refIdx++] = picture;
    uint32_t n = refIdx;
    for (uint32_t c = refIdx; c <= numRefIdxActive; ++c)
      if (l[c] != picture)
        l[n++] = l[c];
    for (; n <= numRefIdxActive; ++n)
      l[n] = nullptr;
  }
  // The entries ran out without the end marker 3, so the slice is refused.
  return 1;
}
