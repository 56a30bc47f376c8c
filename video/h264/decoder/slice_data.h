// slice_data() of one slice (CAVLC): skip runs, macroblock_layer() parsing into the scratch
// record and reconstruction of every macroblock. Decoder thread only.
#ifndef VIDEO_H264_DECODER_SLICE_DATA_H_
#define VIDEO_H264_DECODER_SLICE_DATA_H_

#include <cstdint>

#include "video/h264/decoder/decoder_state.h"

// 0, or non-zero when the slice fails; meanQp and maxQp may be null.
int DecodeSliceData(RbspReader *reader, DecoderState *state, CurrentPicture *picture,
                    const SliceHeader *header, int32_t *meanQp, int32_t *maxQp);
int ParseMacroblockLayer(RbspReader *reader, ParsedMacroblock *parsed, MacroblockRecord *record,
                         uint32_t sliceType, uint32_t numRefIdxActive, uint32_t baseModeFlag);

#endif // VIDEO_H264_DECODER_SLICE_DATA_H_
