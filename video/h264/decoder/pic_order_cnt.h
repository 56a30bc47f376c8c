// Picture order count of frames (ITU-T H.264 8.2.1), with the values carried from one picture to
// the next. Decoder thread only.
#ifndef VIDEO_H264_DECODER_PIC_ORDER_CNT_H_
#define VIDEO_H264_DECODER_PIC_ORDER_CNT_H_

#include <cstdint>

#include "video/h264/decoder/nal_unit.h"
#include "video/h264/decoder/parameter_sets.h"
#include "video/h264/decoder/slice_header.h"

struct PocState {
  int32_t prevPicOrderCntLsb;
  int32_t prevPicOrderCntMsb;
  int32_t prevFrameNum;
  int32_t prevFrameNumOffset;
};

int32_t DecodePicOrderCnt(PocState *state, const SequenceParameterSet *sps,
                          const SliceHeader *header, const NalUnitHeader *nal);

#endif // VIDEO_H264_DECODER_PIC_ORDER_CNT_H_
