// Test pictures for the video tests: a moving pattern in a tightly packed I420 frame, and the
// PSNR between two such pictures.
#ifndef TESTING_TEST_PATTERN_H_
#define TESTING_TEST_PATTERN_H_

#include <cstdint>

#include "video/coding/video_frame.h"

namespace webrtc {

// Picture `index` of a sequence whose content moves by a few pixels per picture.
VideoFrame TestPatternFrame(uint32_t width, uint32_t height, uint32_t index);
// Over all three planes of two I420 pictures of the same size; 99 for identical pictures.
double I420Psnr(const VideoFrame &a, const VideoFrame &b);

} // namespace webrtc

#endif // TESTING_TEST_PATTERN_H_
