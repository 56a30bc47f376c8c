/*
 * Scales I420 pictures to a given size and turns them by quarter turns into a separate target
 * frame. Both operations first check that the source holds a whole picture, then have Prepare size
 * the target, and only then touch pixels. Checking, allocating and plane addressing share one
 * layout with rounded-up chroma, so the three must change together.
 */
#include "recorder/recording_frame_ops.h"

#include <libyuv/rotate.h>

namespace voip2 {
namespace {

// VideoFrame::ScaleTo's filter and fit numbers.
constexpr int32_t kFilterBilinear = 1;
constexpr int32_t kFitStretch = 0;

// Pointers into a frame's own buffer, valid until that buffer is reallocated; the rows have no
// padding.
struct Planes {
  uint8_t *y;
  uint8_t *u;
  uint8_t *v;
  int luma_stride;
  int chroma_stride;
};

// For 3x5 the luma takes 15 bytes and each chroma plane 2 * 3 = 6, so u starts at 15, v at 21, and
// the picture ends at 27.
Planes PlanesOf(const webrtc::VideoFrame &frame) {
  const uint32_t chroma_width = (frame.width + 1) / 2;
  const uint32_t luma = frame.width * frame.height;
  const uint32_t chroma = chroma_width * ((frame.height + 1) / 2);
  return {frame.buffer, frame.buffer + luma, frame.buffer + luma + chroma,
          static_cast<int>(frame.width), static_cast<int>(chroma_width)};
}

// Odd sizes have rounded-up chroma planes, as PlanesOf lays them out.
uint32_t PictureBytes(uint32_t width, uint32_t height) {
  return width * height + 2 * ((width + 1) / 2) * ((height + 1) / 2);
}

bool HoldsPicture(const webrtc::VideoFrame &frame) {
  return frame.buffer && frame.width > 0 && frame.height > 0 &&
         frame.length >= PictureBytes(frame.width, frame.height);
}

bool Prepare(const webrtc::VideoFrame &source, uint32_t width, uint32_t height,
             webrtc::VideoFrame &target) {
  const uint32_t size = PictureBytes(width, height);
  if (width == 0 || height == 0 || target.VerifyAndAllocate(size) != 0)
    return false;
  // The new size is set after the attributes are copied, so the source's size cannot replace it.
  target.CopyAttributes(source);
  target.width = width;
  target.height = height;
  return target.SetLength(size) == 0;
}

} // namespace

bool ScaleI420(const webrtc::VideoFrame &source, uint32_t width, uint32_t height,
               webrtc::VideoFrame &target) {
  if (!HoldsPicture(source) || !Prepare(source, width, height, target))
    return false;
  return source.ScaleTo(target, kFilterBilinear, kFitStretch) == 0;
}

bool RotateI420Upright(const webrtc::VideoFrame &source, int degrees, webrtc::VideoFrame &target) {
  if (!HoldsPicture(source) || degrees % 90 != 0)
    return false;
  const bool turned = degrees == 90 || degrees == 270;
  if (!Prepare(source, turned ? source.height : source.width, turned ? source.width : source.height,
               target))
    return false;
  // The pixels are now upright; keeping the copied rotation would have a reader turn them again.
  target.rotation = 0;
  target.device_rotation = 0;
  const Planes from = PlanesOf(source);
  // Taken after Prepare, which may have moved the target's buffer.
  const Planes to = PlanesOf(target);
  // libyuv expects the size before turning, hence the source's width and height.
  return libyuv::I420Rotate(from.y, from.luma_stride, from.u, from.chroma_stride, from.v,
                            from.chroma_stride, to.y, to.luma_stride, to.u, to.chroma_stride, to.v,
                            to.chroma_stride, static_cast<int>(source.width),
                            static_cast<int>(source.height),
                            static_cast<libyuv::RotationMode>(degrees)) == 0;
}

} // namespace voip2
