/*
 * Checks a frame before encoding: the size must match exactly, while the length may exceed the
 * picture's bytes.
 */
#include "video/coding/video_encoder.h"

namespace webrtc {

bool IsEncodableI420(const VideoFrame &frame, uint32_t width, uint32_t height) {
  return frame.buffer != nullptr && frame.width == width && frame.height == height &&
         frame.length >= I420BufferSize(width, height) && frame.length <= frame.capacity;
}

} // namespace webrtc
