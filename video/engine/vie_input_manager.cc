/*
 * Finds capture devices across one list per kind, keeps at most one device open and passes its
 * pictures to the capture buffer on a time line of its own. Init comes first: it fills the lists,
 * starts the thread and makes the buffer, and allocation is refused until that thread exists.
 * AllocateCaptureDevice then creates the capturer, which is given this object as the receiver of
 * its pictures. Requests to the capturer run under one lock, so it cannot be released in the
 * middle of one.
 */
#include "video/engine/vie_input_manager.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/time_utils.h"
#include "video/engine/video_capture_factory.h"

namespace webrtc {

ViEInputManager::ViEInputManager(const ViEEngineParts &)
    : lock_(CriticalSectionWrapper::CreateCriticalSection()) {}

ViEInputManager::~ViEInputManager() {
  // The device is closed first, because its capturer was given capture_thread_ and this object,
  // both of which are about to go.
  ReleaseCaptureDevice();
  // The buffer's pending work ends with its thread.
  if (capture_thread_)
    capture_thread_->Stop();
  buffer_.reset();
}

bool ViEInputManager::Init(ViEMaskObserver *mask_observer) {
  CriticalSectionScoped guard(lock_.get());
  // A set capture_thread_ marks a finished Init. It is assigned after the lists and the thread
  // start have succeeded, so a failed Init can be repeated, while a call after a success changes
  // nothing and ignores its mask_observer.
  if (capture_thread_)
    return true;
  // These are two of the three slots; the remaining one stays null, which is why the walks over
  // device_lists_ test the pointer.
  for (int kind : {int{kCaptureDeviceCamera}, int{kCaptureDeviceDesktop}}) {
    device_lists_[kind].reset(VideoCaptureFactory::CreateDeviceInfo(kind));
    if (!device_lists_[kind])
      return false;
  }
  std::unique_ptr<talk_base::Thread> thread = talk_base::CreateNamedThread("v.capturer");
  if (!thread || !thread->Start())
    return false;
  capture_thread_ = std::move(thread);
  buffer_ = std::make_unique<ViECaptureBuffer>(capture_thread_.get(), mask_observer);
  return true;
}

int32_t ViEInputManager::NumberOfCaptureDevices() {
  if (!device_lists_[kCaptureDeviceCamera])
    return 0;
  uint32_t count = 0;
  for (auto &list : device_lists_)
    if (list)
      count += list->DeviceCount();
  return static_cast<int32_t>(count);
}

int32_t ViEInputManager::GetCaptureDevice(uint32_t index, char *name, uint32_t name_size,
                                          char *unique_id, uint32_t unique_id_size) {
  for (auto &list : device_lists_) {
    if (!list)
      continue;
    const uint32_t count = list->DeviceCount();
    if (index < count)
      return list->GetDeviceName(index, name, name_size, unique_id, unique_id_size) < 0 ? -1 : 0;
    // The index runs on across the lists: with two cameras, index 3 becomes 1 here and names the
    // second device of the next list.
    index -= count;
  }
  return -1;
}

CaptureDeviceInfo *ViEInputManager::ScanDeviceLists(const char *unique_id, uint32_t text_size,
                                                    size_t compared, int *kind) {
  for (int list_kind = 0; list_kind < kDeviceKinds; ++list_kind) {
    CaptureDeviceInfo *list = device_lists_[list_kind].get();
    if (!list)
      continue;
    const uint32_t count = list->DeviceCount();
    for (uint32_t index = 0; index < count; ++index) {
      // Both buffers hold kLookupTextSize bytes, so text_size must not exceed that; the two
      // callers pass 1024 and 512.
      char name[kLookupTextSize] = {};
      char id[kLookupTextSize] = {};
      if (list->GetDeviceName(index, name, text_size, id, text_size) < 0)
        continue;
      // The compared length decides the kind of match. With the length of unique_id, "front" finds
      // "front-cam"; with kExactTextSize the terminator takes part as well, and the ids must end
      // together.
      if (strncmp(id, unique_id, compared) == 0) {
        if (kind != nullptr)
          *kind = list_kind;
        return list;
      }
    }
  }
  return nullptr;
}

CaptureDeviceInfo *ViEInputManager::FindDeviceList(const char *unique_id, int *kind) {
  if (unique_id == nullptr)
    return nullptr;
  return ScanDeviceLists(unique_id, kLookupTextSize, strnlen(unique_id, kLookupTextSize), kind);
}

int32_t ViEInputManager::GetCaptureDeviceKind(const char *unique_id, int *first, int *second) {
  CaptureDeviceInfo *list = FindDeviceList(unique_id);
  // An unknown id or a null output leaves the outputs as they were; the result is 0 either way.
  if (list == nullptr || first == nullptr || second == nullptr)
    return 0;
  VideoCaptureFlashModes modes = 0;
  VideoCaptureDeviceLocation location = 0;
  list->GetFlashModes(unique_id, &modes);
  list->GetDeviceLocation(unique_id, &location);
  *first = modes;
  *second = location;
  return 0;
}

bool ViEInputManager::FindCaptureDevice(const char *unique_id, int *kind) {
  if (unique_id == nullptr)
    return false;
  return ScanDeviceLists(unique_id, kExactTextSize, kExactTextSize, kind) != nullptr;
}

int32_t ViEInputManager::ShowCaptureSettingsDialog(const char *unique_id, const char *title,
                                                   HWND parent, uint32_t x, uint32_t y) {
  CaptureDeviceInfo *cameras = device_lists_[kCaptureDeviceCamera].get();
  return cameras ? cameras->ShowSettingsDialog(unique_id, title, parent, x, y) : 0;
}

int32_t ViEInputManager::AllocateCaptureDevice(const char *unique_id,
                                               ViECapturerObserver *observer) {
  CriticalSectionScoped guard(lock_.get());
  int kind = 0;
  // The cheap checks come before the scan of the lists. FindDeviceList accepts the beginning of an
  // id, and the text given here, not the id found, goes on to OpenDevice. A match also sets kind
  // to the index of its list.
  if (capturer_ != nullptr || !capture_thread_ || observer == nullptr ||
      FindDeviceList(unique_id, &kind) == nullptr)
    return -1;
  capturer_ = new ViECapturer(observer, capture_thread_.get(), this);
  capturer_->OpenDevice(unique_id, kind);
  return 0;
}

void ViEInputManager::ReleaseCaptureDevice() {
  CriticalSectionScoped guard(lock_.get());
  if (capturer_ != nullptr)
    capturer_->Close();
  // The capturer is not deleted here; Close is the last call made on it. Clearing the pointer lets
  // the next AllocateCaptureDevice through.
  capturer_ = nullptr;
}

int32_t ViEInputManager::StartCapture(int32_t width, int32_t height, int32_t frame_rate,
                                      uint32_t fourth) {
  CriticalSectionScoped guard(lock_.get());
  if (capturer_ == nullptr)
    return -1;
  // The product is taken in 64 bits and capped: 65535 x 65535 is 4294836225, more than an int32_t
  // holds. buffer_ needs no test, since a capturer exists only after Init has made it.
  buffer_->SetSendSize(static_cast<int32_t>(std::min<int64_t>(int64_t{width} * height, INT32_MAX)));
  start_value_ = fourth;
  capturer_->StartCapture(width, height, frame_rate);
  return 0;
}

void ViEInputManager::StopCapture() {
  CriticalSectionScoped guard(lock_.get());
  if (capturer_ != nullptr)
    capturer_->StopCapture();
}

// Expands to a whole function body, returns included, so nothing can follow it. The result is 0
// once the call was made, whatever came of it.
#define FORWARD_TO_CAPTURER(call)                                                              \
  CriticalSectionScoped guard(lock_.get());                                                    \
  if (capturer_ == nullptr)                                                                    \
    return -1;                                                                                 \
  capturer_->call;                                                                             \
  return 0

int32_t ViEInputManager::SetFlashAndTorch(int flash, int torch, bool light) {
  FORWARD_TO_CAPTURER(SetFlashAndTorch(flash, torch, light));
}
int32_t ViEInputManager::SetFocusAndExposureMode(int mode) {
  FORWARD_TO_CAPTURER(SetFocusAndExposureMode(mode));
}
int32_t ViEInputManager::ForceNextFrame(bool force) { FORWARD_TO_CAPTURER(ForceNextFrame(force)); }
int32_t ViEInputManager::SetFocusPoint(float x, float y) {
  FORWARD_TO_CAPTURER(SetFocusPoint(x, y));
}
int32_t ViEInputManager::SetCameraValue(float value) {
  FORWARD_TO_CAPTURER(SetCameraValue(value));
}
int32_t ViEInputManager::SetDeviceRotation(int degrees) {
  FORWARD_TO_CAPTURER(SetDeviceRotation(degrees));
}

#undef FORWARD_TO_CAPTURER

void ViEInputManager::CaptureBarrier() {
  CriticalSectionScoped guard(lock_.get());
  if (capturer_ != nullptr)
    capturer_->Barrier();
}

void ViEInputManager::SetSendCallback(ViEFrameCallback *callback) {
  CriticalSectionScoped guard(lock_.get());
  if (buffer_)
    buffer_->SetSendCallback(callback);
}

void ViEInputManager::SetPreviewCallback(ViEFrameCallback *callback) {
  CriticalSectionScoped guard(lock_.get());
  if (buffer_)
    buffer_->SetPreviewCallback(callback);
}

void ViEInputManager::SetRawFrameCallback(ViEFrameCallback *callback) {
  CriticalSectionScoped guard(lock_.get());
  if (buffer_)
    buffer_->SetRawFrameCallback(callback);
}

void ViEInputManager::DeliverCapturedFrame(VideoFrame &frame, bool) {
  const uint32_t now = talk_base::Time();
  const uint32_t capture_ms = frame.time_ms;
  // The device's own times are used when this picture and the last both carry one; a 0 on either
  // side falls back to arrival times. Unsigned subtraction keeps the difference right when the
  // millisecond counter wraps.
  const uint32_t elapsed = capture_ms != 0 && last_capture_ms_ != 0 ? capture_ms - last_capture_ms_
                                                                     : now - last_delivery_ms_;
  // Both marks move before the drop below, so a dropped picture still counts as the latest
  // arrival.
  last_delivery_ms_ = now;
  last_capture_ms_ = capture_ms;
  // A preview-only picture is kept even with no time elapsed and repeats the last time stamp. A
  // time line still at 0 has nothing to repeat, so such a picture passes too.
  if (!frame.preview_only && timeline_ms_ != 0 && elapsed == 0)
    return;
  timeline_ms_ += elapsed;
  frame.time_ms = timeline_ms_;
  if (buffer_)
    buffer_->DeliverFrame(frame);
}

} // namespace webrtc
