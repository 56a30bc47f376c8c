/*
 * Fills one VideoEncodeParams from the arguments, with 30 as both the maximum and the current
 * frame rate and the target bit rate kept apart from the maximum.
 */
#include "video/coding/test_encode_params.h"

namespace webrtc {

VideoEncodeParams TestEncodeParams(int32_t codec, int32_t width, int32_t height,
                                   int32_t target_kbps, int32_t max_kbps, int32_t complexity) {
  VideoEncodeParams params;
  params.codec_type = codec;
  params.width = width;
  params.height = height;
  params.max_frame_rate = 30;
  params.max_bit_rate = max_kbps;
  params.complexity = complexity;
  params.target_bit_rate = target_kbps;
  params.frame_rate = 30;
  return params;
}

} // namespace webrtc
