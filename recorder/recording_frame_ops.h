// The two picture steps of a recording in front of its encoder: scaling an I420 picture to the
// recording's size (the frame's own bilinear scaling) and turning it upright (libyuv). Any thread;
// no state.
#ifndef RECORDER_RECORDING_FRAME_OPS_H_
#define RECORDER_RECORDING_FRAME_OPS_H_

#include <cstdint>

#include "video/coding/video_frame.h"

namespace voip2 {

// Both false when the source holds no whole I420 picture, a size is 0, or memory runs out; the
// target keeps the source's attributes with its new size.
bool ScaleI420(const webrtc::VideoFrame &source, uint32_t width, uint32_t height,
               webrtc::VideoFrame &target);
// Turned by `degrees` only: VideoFrame::RotateToUpright would also mirror camera pictures, and
// a snap keeps the camera's own picture.
bool RotateI420Upright(const webrtc::VideoFrame &source, int degrees, webrtc::VideoFrame &target);

} // namespace voip2

#endif // RECORDER_RECORDING_FRAME_OPS_H_
