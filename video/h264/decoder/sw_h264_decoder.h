// The software H.264 decoder's API: five plain functions over an opaque instance. Every call
// runs on the caller's thread; one instance is used by one thread at a time.
#ifndef VIDEO_H264_DECODER_SW_H264_DECODER_H_
#define VIDEO_H264_DECODER_SW_H264_DECODER_H_

#include <cstdint>

struct SwH264DecoderInstance;

struct SwH264DecodeInput {
  uint8_t *data; // rewritten in place (emulation-prevention bytes are removed)
  uint32_t size;
  uint32_t pictureId;
  int32_t concealFromReference;
};

struct SwH264DecodeOutput {
  uint8_t *next;
};

struct SwH264StreamInfo {
  uint32_t profile;
  uint32_t width;
  uint32_t height;
  uint32_t fullRange;
  uint32_t matrixCoefficients;
  uint32_t sarWidth;
  uint32_t sarHeight;
  uint32_t cropped;
  uint32_t cropLeft;
  uint32_t cropWidth;
  uint32_t cropTop;
  uint32_t cropHeight;
  int32_t meanQp;
  int32_t maxQp;
};

struct SwH264OutputPicture {
  uint8_t *planes; // 4:2:0, luma width x height, then Cb and Cr, uncropped, no gaps
  uint32_t pictureId;
  int32_t isIdr;
  uint32_t concealedMbs;
  // The size of `planes`, which need not be the size the stream information describes: pictures
  // of an ended sequence may still come out after the next one has begun.
  uint32_t width;
  uint32_t height;
};

enum SwH264DecodeResult : int32_t {
  kSwH264NoPicture = 1,
  kSwH264PictureReady = 2,
  kSwH264PictureReadyInputLeft = 3,
  kSwH264NewSequence = 4,
  kSwH264ParamError = -1,
  kSwH264StreamError = -2,
  kSwH264NotInitialised = -3,
  kSwH264OutOfMemory = -4,
  kSwH264NoSequence = -6,
};

int32_t SwH264DecoderInit(SwH264DecoderInstance **instance, int32_t noOutputReordering,
                          int32_t ignoredFlag);
int32_t SwH264DecoderDecode(SwH264DecoderInstance *instance, const SwH264DecodeInput *input,
                            SwH264DecodeOutput *output);
int32_t SwH264DecoderGetInfo(SwH264DecoderInstance *instance, SwH264StreamInfo *info);
// 2 with the picture, 0 when none waits, -1 on a null argument.
int32_t SwH264DecoderNextPicture(SwH264DecoderInstance *instance, SwH264OutputPicture *picture,
                                 int32_t flush);
void SwH264DecoderRelease(SwH264DecoderInstance *instance);
// Caps what a sequence parameter set may ask of memory: the frame size and the sum of frames
// held for reference and reordering, in macroblocks (default: level 5.1, 36864 and 184320). A
// parameter set beyond them is refused. 0, or -1 for a null instance or a zero cap.
int32_t SwH264DecoderSetLimits(SwH264DecoderInstance *instance, uint32_t maxFrameMbs,
                               uint32_t maxDpbMbs);
void SwH264DecoderMemcpy(void *destination, const void *source, uint32_t count);
void SwH264DecoderMemset(void *destination, int32_t value, uint32_t count);

#endif // VIDEO_H264_DECODER_SW_H264_DECODER_H_
