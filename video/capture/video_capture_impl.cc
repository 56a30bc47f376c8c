/*
 * Takes each raw picture through time check, rate limit and conversion to I420, or past the
 * conversion when it carries a native handle, and then to the observer. Both entry points end in
 * DeliverPicture and differ in whether the two drop checks apply. The same output_frame_ is filled
 * again for every picture, so an observer that needs a frame after its callback has to copy it.
 */
#include "video/capture/video_capture_impl.h"

#include <cstring>

#include "base/tick_time.h"
#include "video/capture/capture_conversion.h"

namespace webrtc {

VideoCaptureImpl::VideoCaptureImpl() : requested_capability_(640, 480, 30, kRawI420) {}

int32_t VideoCaptureImpl::SetCaptureFrameRate(uint32_t fps) {
  control_thread_.Check(__func__);
  decimator_.SetMaxFrameRate(fps);
  // The decimator gets the rate as given; the clamp shapes the answer alone and keeps the divisor
  // from being 0.
  const uint32_t clamped = fps < 3 ? 3 : (fps > 31 ? 31 : fps);
  return static_cast<int32_t>(1000 / clamped);
}

int32_t VideoCaptureImpl::Init(const char *device_unique_id, VideoCaptureModuleObserver *observer,
                               VideoCaptureDeviceType kind) {
  control_thread_.Check(__func__);
  if (device_unique_id == nullptr || std::strlen(device_unique_id) >= kMaxDeviceIdBytes)
    return -1;
  // Kept as a bare pointer that the caller must keep alive. Null is allowed: pictures are then
  // processed but handed to nobody.
  observer_ = observer;
  device_unique_id_ = device_unique_id;
  kind_ = kind;
  return InitDevice(device_unique_id_.c_str());
}

int32_t VideoCaptureImpl::IncomingFrame(const CaptureFrameDescription &frame,
                                        uint32_t capture_time_ms) {
  return DeliverPicture(frame, capture_time_ms, false);
}

int32_t VideoCaptureImpl::IncomingForcedFrame(const CaptureFrameDescription &frame,
                                              uint32_t capture_time_ms) {
  return DeliverPicture(frame, capture_time_ms, true);
}

int32_t VideoCaptureImpl::DeliverPicture(const CaptureFrameDescription &picture,
                                         uint32_t capture_time_ms, bool forced) {
  const uint32_t now_ms = capture_time_ms != 0
                              ? capture_time_ms
                              : static_cast<uint32_t>(TickTime::MillisecondTimestamp());
  // Asked once, at the first picture, and kept for the life of the object.
  if (first_picture_) {
    screen_ = IsScreenCapture();
    first_picture_ = false;
  }
  // A last time of 0 means that no picture has come yet. Forced pictures skip the check but still
  // record their time, so an ordinary one with the same time is dropped after them.
  if (!forced && last_timestamp_ms_ != 0 && now_ms == last_timestamp_ms_)
    return 0;
  last_timestamp_ms_ = now_ms;
  if (!forced && decimator_.DropFrame(now_ms))
    return 0;

  VideoFrame &frame = output_frame_;
  frame.preview_only = forced ? 1 : 0;
  frame.screen_content = kind_ == kCaptureDeviceDesktop ? 1 : 0;
  frame.source_kind = screen_ ? kSourceScreen : kSourceCamera;
  frame.time_ms = capture_time_ms;
  frame.rotation = picture.rotation;
  frame.width = picture.width > 0 ? static_cast<uint32_t>(picture.width) : 0;
  frame.height = picture.height > 0 ? static_cast<uint32_t>(picture.height) : 0;
  // Handle and length are left from the previous picture and must be cleared, because either one
  // lets the frame through at the end.
  frame.native_handle = nullptr;
  frame.length = 0;

  const VideoType type = VideoTypeOfRawType(picture.rawType);
  if (type == kVideoUnknown)
    return -1;
  if (picture.nativeHandle != nullptr) {
    frame.video_type = type;
    frame.native_handle = picture.nativeHandle;
    if (forced && frame.VerifyAndAllocate(frame.width * frame.height * 12 / 8) != 0)
      return -1;
  } else {
    frame.video_type = kVideoI420;
    const uint32_t size = I420BufferSize(frame.width, frame.height);
    // Odd sizes round the chroma planes up; the converter writes them whole.
    const uint32_t room =
        frame.width * frame.height + 2 * ((frame.width + 1) / 2) * ((frame.height + 1) / 2);
    // A 15x7 picture gets room for 105 + 2 * 8 * 4 = 169 bytes.
    if (size == 0 || frame.VerifyAndAllocate(room) != 0)
      return -1;
    frame.SetLength(size);
    if (ConvertCapturedPicture(type, picture, frame.buffer) < 0) {
      frame.length = 0;
      return -1;
    }
  }
  if ((frame.length != 0 || frame.native_handle != nullptr) && observer_ != nullptr)
    observer_->OnIncomingCapturedFrame(frame);
  return 0;
}

} // namespace webrtc
