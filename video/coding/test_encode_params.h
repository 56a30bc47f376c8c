// Encoder settings the coding tests feed the encoder driver frame by frame. Pure, any thread.
#ifndef VIDEO_CODING_TEST_ENCODE_PARAMS_H_
#define VIDEO_CODING_TEST_ENCODE_PARAMS_H_

#include <cstdint>

#include "video/coding/generic_encoder.h"

namespace webrtc {

// `codec` at `width` x `height` and 30 frames per second, at `target_kbps` of `max_kbps`.
VideoEncodeParams TestEncodeParams(int32_t codec, int32_t width, int32_t height,
                                   int32_t target_kbps, int32_t max_kbps, int32_t complexity = 0);

} // namespace webrtc

#endif // VIDEO_CODING_TEST_ENCODE_PARAMS_H_
