// Turning captured I420 pictures upright and into the 16-bit pictures the page is given. Pure
// functions, usable on any thread.
#ifndef LIBVOIP_VOIP2_FRAME_ROTATION_H_
#define LIBVOIP_VOIP2_FRAME_ROTATION_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "video/coding/video_frame.h"

namespace voip2 {

// Bytes of an I420 picture of that size (chroma planes of half size rounded up).
size_t I420Size(uint32_t width, uint32_t height);

// The frame turned by its rotation, with rotation 0; an empty frame when its buffer is smaller
// than its size needs or the rotation is not a multiple of 90.
webrtc::VideoFrame RotateToUpright(const webrtc::VideoFrame &frame);

// RGB565 pixels (two bytes each, little-endian), rows top to bottom; empty for a short buffer.
std::vector<uint8_t> ConvertI420To16bpp(const webrtc::VideoFrame &frame);

} // namespace voip2

#endif // LIBVOIP_VOIP2_FRAME_ROTATION_H_
