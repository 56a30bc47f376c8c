// Macroblock to slice group map (ITU-T H.264 8.2.2, map units are macroblocks). Decoder thread.
#ifndef VIDEO_H264_DECODER_SLICE_GROUP_MAP_H_
#define VIDEO_H264_DECODER_SLICE_GROUP_MAP_H_

#include <cstdint>

#include "video/h264/decoder/parameter_sets.h"

void BuildSliceGroupMap(uint32_t *map, const PictureParameterSet *pps, uint32_t changeCycle,
                        uint32_t widthMbs, uint32_t heightMbs);

#endif // VIDEO_H264_DECODER_SLICE_GROUP_MAP_H_
