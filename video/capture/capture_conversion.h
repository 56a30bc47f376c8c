// Raw capture pictures into I420: which video type a device's raw type is, and the conversion
// of one described picture into a tightly packed I420 buffer. Pure functions, any thread.
#ifndef VIDEO_CAPTURE_CAPTURE_CONVERSION_H_
#define VIDEO_CAPTURE_CAPTURE_CONVERSION_H_

#include <cstdint>

#include "video/capture/video_capture_defines.h"
#include "video/coding/video_frame.h"

namespace webrtc {

// kVideoUnknown for raw types that are never delivered (MJPEG, unknown, unlisted).
VideoType VideoTypeOfRawType(int32_t raw_type);

// Converts into `destination` (I420BufferSize(width, height) bytes, Y stride = width). RGB24 rows
// are read bottom-up. Returns -1 for a type without a conversion, else libyuv's result.
int ConvertCapturedPicture(VideoType type, const CaptureFrameDescription &picture,
                           uint8_t *destination);

} // namespace webrtc

#endif // VIDEO_CAPTURE_CAPTURE_CONVERSION_H_
