// Turns an I420 picture into the byte layout of another pixel format, as a camera would hand it
// (RGB24 bottom-up). Pure functions, any thread.
#ifndef PLATFORM_VIDEO_SOURCE_PICTURE_PACKING_H_
#define PLATFORM_VIDEO_SOURCE_PICTURE_PACKING_H_

#include <cstdint>

#include "platform/video_source/moving_pattern.h"
#include "platform/video_source/video_format.h"

namespace video_source {

// `destination` holds PictureBytes(format, width, height) bytes. False for MJPEG.
bool PackFromI420(const I420Planes &source, int width, int height, PixelFormat format,
                  uint8_t *destination);

} // namespace video_source

#endif // PLATFORM_VIDEO_SOURCE_PICTURE_PACKING_H_
