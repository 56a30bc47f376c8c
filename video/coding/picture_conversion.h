// Conversions of captured pixel formats to I420 and of I420 to the 16-bit pictures the page is
// given, over libyuv. Stateless; any thread. The caller's buffers must hold the pictures the
// arguments describe.
#ifndef VIDEO_CODING_PICTURE_CONVERSION_H_
#define VIDEO_CODING_PICTURE_CONVERSION_H_

#include <cstdint>

namespace webrtc {

// Writes I420 into `dest` (Y stride `dest_stride`, 0 = width; U after height x stride bytes, V
// after U; chroma stride half the Y stride). `source_stride` (0 = width) serves the planar and
// NV formats; `uv_plane` (null = right after the Y plane) and `uv_stride` (0 = source stride)
// locate NV12/NV21 chroma; RGB24 is read bottom-up unless `top_down`. -1 for a format without
// a conversion, else libyuv's result.
int32_t ConvertToI420(int32_t type, const uint8_t *source, uint32_t width, uint32_t height,
                      uint8_t *dest, uint32_t source_stride, uint32_t dest_stride,
                      const uint8_t *uv_plane, uint32_t uv_stride, bool top_down);
// A tightly packed I420 picture as RGB565, two bytes a pixel, stride width x 2.
int32_t ConvertI420To16bpp(const uint8_t *source, uint8_t *dest, uint32_t width, uint32_t height);

} // namespace webrtc

#endif // VIDEO_CODING_PICTURE_CONVERSION_H_
