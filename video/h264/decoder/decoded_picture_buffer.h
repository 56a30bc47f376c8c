// The decoded picture buffer: every picture buffer of the decoder, reference marking (ITU-T
// H.264 8.2.5), frame_num gap filling, the initial P list order and the output queue. Frames
// only. Decoder thread only.
#ifndef VIDEO_H264_DECODER_DECODED_PICTURE_BUFFER_H_
#define VIDEO_H264_DECODER_DECODED_PICTURE_BUFFER_H_

#include <cstdint>

#include "video/h264/decoder/slice_header.h"

enum DpbFrameStatus : int32_t {
  kNotReference = 0,
  kNonExisting = 1,
  kShortTerm = 2,
  kLongTerm = 3,
};

struct DpbFrame {
  uint8_t *planes; // 16-byte aligned, luma then Cb then Cr
  void *allocation;
  int32_t picNum;
  uint32_t frameNum;
  int32_t poc;
  int32_t status;
  int32_t toBeDisplayed;
  uint32_t pictureId;
  uint32_t concealedMbs;
  int32_t isIdr;
};

struct OutputQueueEntry {
  uint8_t *planes;
  uint32_t pictureId;
  uint32_t concealedMbs;
  int32_t isIdr;
  // The coded size of the planes: a queued picture may belong to a sequence that has ended.
  uint32_t width;
  uint32_t height;
};

struct DecodedPictureBuffer {
  DpbFrame *frames; // 17 slots, 0..dpbSize in use
  DpbFrame **refPicList;
  DpbFrame *current;
  OutputQueueEntry *outputQueue;
  uint32_t outputCount;
  uint32_t outputIndex;
  uint32_t maxRefFrames;
  uint32_t dpbSize;
  uint32_t maxFrameNum;
  uint32_t maxLongTermFrameIdx;
  uint32_t numRefFrames;
  uint32_t fullness;
  uint32_t prevRefFrameNum;
  int32_t noReordering;
  int32_t flushed;
  uint32_t width; // of every picture, in pixels
  uint32_t height;
};

constexpr uint32_t kNoLongTermFrameIdx = 0xFFFF;

// 0, 1 when the resulting dpbSize is 0, or 0xFFFF when memory runs out.
uint32_t InitDpb(DecodedPictureBuffer *dpb, uint32_t widthMbs, uint32_t heightMbs, uint32_t dpbSize,
                 uint32_t numRefFrames, uint32_t maxFrameNum, int32_t noReordering);
void FreeDpb(DecodedPictureBuffer *dpb);
uint32_t ReinitDpb(DecodedPictureBuffer *dpb, uint32_t widthMbs, uint32_t heightMbs,
                   uint32_t dpbSize, uint32_t numRefFrames, uint32_t maxFrameNum,
                   int32_t noReordering);
uint8_t *AllocateDecodeBuffer(DecodedPictureBuffer *dpb);
void InitRefPicList(DecodedPictureBuffer *dpb);
// The planes of the reference at refIdx when it is a short- or long-term reference, else null.
uint8_t *GetRefPicture(const DecodedPictureBuffer *dpb, uint32_t refIdx);
const OutputQueueEntry *NextQueuedPicture(DecodedPictureBuffer *dpb);
void FlushDpb(DecodedPictureBuffer *dpb);
uint32_t FillFrameNumGap(DecodedPictureBuffer *dpb, uint32_t frameNum, int32_t isReference,
                         uint32_t gapsAllowed);
// marking is null for a non-reference picture.
uint32_t MarkDecRefPic(DecodedPictureBuffer *dpb, const DecRefPicMarking *marking,
                       const uint8_t *buffer, uint32_t frameNum, int32_t poc, int32_t isIdr,
                       uint32_t pictureId, uint32_t concealedMbs);
// Index of the slot among the first maxRefFrames with that PicNum (short-term or non-existing
// when isShortTerm, else long-term), or -1.
int32_t FindRefPic(const DecodedPictureBuffer *dpb, int32_t picNum, int32_t isShortTerm);
void SortDpb(DecodedPictureBuffer *dpb);
// Recomputes PicNum against frameNum, builds the initial list 0 and applies the slice's list
// modification (ITU-T H.264 8.2.4.3); 1 refuses the slice.
uint32_t ReorderRefPicList(DecodedPictureBuffer *dpb, const RefListModification *list,
                           uint32_t frameNum, uint32_t numRefIdxActive);

#endif // VIDEO_H264_DECODER_DECODED_PICTURE_BUFFER_H_
