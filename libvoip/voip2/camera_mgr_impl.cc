/*
 * Keeps one selected capture device in step with what the engine asks for. Selection, start and
 * stop run on one checked thread and drive the capture interface, while device events and frames
 * come in from other threads and leave through the observer, which is called without the lock
 * held. `open_` means a device is allocated and `wanted_` that a start was asked for and not
 * stopped since; a switch of device restarts capture only when both are set. Sizes, flags, codec
 * option and rotation are remembered, so that StartCapture can hand them over on each start.
 */
#include "libvoip/voip2/camera_mgr_impl.h"

#include <cstring>

namespace voip2 {
namespace {

constexpr int kScreenKind = 2;

// 0 and 1 pass, every other value is 2.
uint32_t FlagValue(int value) {
  return value == 0 || value == 1 ? static_cast<uint32_t>(value) : 2;
}

// strnlen ends the scan at `size`, so text that fills the buffer without a NUL is still read
// within bounds.
std::string FromBuffer(const char *buffer, size_t size) {
  return std::string(buffer, strnlen(buffer, size));
}

} // namespace

// The last value is width times height: 1280 x 720 = 921600 here and 1920 x 1080 = 2073600 below.
const CameraFormat CameraMgrImpl::kMaskFormat = {1280, 720, 30, 921600};
const CameraFormat CameraMgrImpl::kScreenFormat = {1920, 1080, 24, 2073600};

CameraMgrImpl::CameraMgrImpl(webrtc::ViECapture *capture, CameraMgrObserver *observer,
                             const CameraFormat &default_format)
    : capture_(capture), observer_(observer), default_format_(default_format),
      shared_lock_(webrtc::CriticalSectionWrapper::CreateCriticalSection()) {
  // Registering waits for the constructor body because callbacks use the lock, the id and the
  // cache, which must exist by then.
  capture_->RegisterObserver(this);
  capture_->RegisterFrameCallback(this);
}

CameraMgrImpl::~CameraMgrImpl() {
  // Both registrations point at this object and go through `capture_`, so they are undone before
  // the reference is given up.
  capture_->DeregisterFrameCallback();
  capture_->DeregisterObserver();
  capture_->Release();
}

int CameraMgrImpl::RotationDegrees(voip::OrientationMode mode) {
  switch (static_cast<int>(mode)) {
  case 1:
    return 270;
  case 2:
    return 90;
  case 3:
    return 180;
  default:
    return 0;
  }
}

std::string CameraMgrImpl::CurrentDeviceId() const {
  webrtc::CriticalSectionScoped lock(shared_lock_.get());
  return selected_id_;
}

void CameraMgrImpl::StoreSelectedId(const std::string &id) {
  webrtc::CriticalSectionScoped lock(shared_lock_.get());
  selected_id_ = id;
}

unsigned CameraMgrImpl::GetDeviceCount() {
  thread_checker_.Check(__func__);
  const int count = capture_->NumberOfCaptureDevices();
  // A negative count becomes 0; cast directly, -1 would turn into a huge number of devices.
  return count > 0 ? static_cast<unsigned>(count) : 0;
}

bool CameraMgrImpl::GetDevice(unsigned index, std::string *name, std::string *id) {
  thread_checker_.Check(__func__);
  char name_buffer[webrtc::ViECapture::kDeviceTextSize] = {};
  char id_buffer[webrtc::ViECapture::kDeviceTextSize] = {};
  if (index >= GetDeviceCount() ||
      capture_->GetCaptureDevice(static_cast<int>(index), name_buffer, id_buffer) != 0)
    return false;
  *name = FromBuffer(name_buffer, sizeof(name_buffer));
  *id = FromBuffer(id_buffer, sizeof(id_buffer));
  return true;
}

bool CameraMgrImpl::GetDeviceType(const std::string &id, voip::VideoCaptureType *type) {
  thread_checker_.Check(__func__);
  int kind = 0;
  if (!capture_->GetDeviceKind(id.c_str(), &kind))
    return false;
  *type = static_cast<voip::VideoCaptureType>(kind);
  return true;
}

// The result tells whether the id was taken, not whether capture runs. If the new device cannot be
// allocated, the old one is already released and its id stays selected; if only the start fails,
// the device is closed and the new id is kept.
bool CameraMgrImpl::SelectDevice(const std::string &id) {
  thread_checker_.Check(__func__);
  if (id.empty())
    return false;
  // Reading the id without the lock works here because it is written only on this thread; other
  // threads just read it, under the lock.
  if (id == selected_id_)
    return true;
  if (!open_) {
    StoreSelectedId(id);
    return true;
  }
  capture_->StopCapture();
  capture_->ReleaseCaptureDevice();
  open_ = false;
  if (capture_->AllocateCaptureDevice(id.c_str()) != 0)
    return false;
  open_ = true;
  // StartCapture looks up the device kind and values by `selected_id_`, so the new id has to be
  // stored first.
  StoreSelectedId(id);
  if (!wanted_ || !StartCapture())
    CloseDevice();
  return true;
}

bool CameraMgrImpl::StartCamera(bool mask_mode) {
  thread_checker_.Check(__func__);
  if (selected_id_.empty())
    return false;
  // The mode decides both the output size and the capture format, so a mode change stops the
  // capture before it is set up anew.
  if (mask_mode != mask_mode_ && open_ && wanted_)
    capture_->StopCapture();
  mask_mode_ = mask_mode;
  wanted_ = true;
  if (!open_) {
    if (capture_->AllocateCaptureDevice(selected_id_.c_str()) != 0)
      return false;
    open_ = true;
  }
  if (StartCapture())
    return true;
  CloseDevice();
  return false;
}

// Sets the output size before capture starts, and the codec option, flags and rotation only after
// it has started. On false the device stays allocated, and both callers then close it.
bool CameraMgrImpl::StartCapture() {
  if (!open_)
    return false;
  if (mask_mode_)
    capture_->SetOutputSize(mask_width_, mask_height_);
  else
    capture_->SetOutputSize(send_width_, send_height_);

  DeviceInfo info;
  if (!CachedDeviceInfo(selected_id_, &info)) {
    if (!capture_->GetDeviceKind(selected_id_.c_str(), &info.kind) ||
        capture_->GetDeviceValues(selected_id_.c_str(), &info.first_value, &info.location) != 0)
      return false;
    webrtc::CriticalSectionScoped lock(shared_lock_.get());
    device_info_[selected_id_] = info;
  }

  // Mask mode outranks the device kind: a screen is captured at 1920x1080 and 24 frames normally,
  // but at 1280x720 and 30 in mask mode.
  const CameraFormat &format = mask_mode_                 ? kMaskFormat
                                : info.kind == kScreenKind ? kScreenFormat
                                                           : default_format_;
  if (capture_->StartCapture(format.width, format.height, format.frame_rate, format.pixel_limit) !=
      0)
    return false;
  capture_->SetCodecOption(codec_option_);
  capture_->SetDeviceFlags(flash_flags_, torch_flags_, device_option_);
  capture_->SetRotation(rotation_);
  return true;
}

bool CameraMgrImpl::CachedDeviceInfo(const std::string &id, DeviceInfo *info) const {
  webrtc::CriticalSectionScoped lock(shared_lock_.get());
  auto found = device_info_.find(id);
  if (found == device_info_.end())
    return false;
  *info = found->second;
  return true;
}

void CameraMgrImpl::CloseDevice() {
  capture_->StopCapture();
  capture_->ReleaseCaptureDevice();
  open_ = false;
}

// The selected id survives, so a later StartCamera reopens the same device, while a SelectDevice
// in between only stores its id.
void CameraMgrImpl::StopCamera() {
  thread_checker_.Check(__func__);
  if (open_)
    CloseDevice();
  open_ = false;
  wanted_ = false;
}

// This size applies in mask mode and the one from SetSendSize otherwise. Each is forwarded at once
// only while its own mode is active on an open device; if not, it waits for StartCapture.
void CameraMgrImpl::SetCaptureSize(uint32_t width, uint32_t height) {
  thread_checker_.Check(__func__);
  mask_width_ = width;
  mask_height_ = height;
  if (open_ && mask_mode_)
    capture_->SetOutputSize(width, height);
}

void CameraMgrImpl::SetSendSize(uint32_t width, uint32_t height) {
  thread_checker_.Check(__func__);
  send_width_ = width;
  send_height_ = height;
  if (open_ && !mask_mode_)
    capture_->SetOutputSize(width, height);
}

void CameraMgrImpl::SetOrientation(voip::OrientationMode mode) {
  thread_checker_.Check(__func__);
  const int degrees = RotationDegrees(mode);
  // Degrees are compared, not modes, so changing between two modes that both give 0 sends nothing.
  if (degrees == rotation_)
    return;
  capture_->SetRotation(degrees);
  rotation_ = degrees;
}

void CameraMgrImpl::SetDeviceFlags(int flash, int torch, int option) {
  thread_checker_.Check(__func__);
  flash_flags_ = FlagValue(flash);
  torch_flags_ = FlagValue(torch);
  // Only the low eight bits are kept: 300 becomes 44.
  device_option_ = static_cast<uint8_t>(option);
  capture_->SetDeviceFlags(flash_flags_, torch_flags_, device_option_);
}

void CameraMgrImpl::SetCodecOption(uint8_t option) {
  thread_checker_.Check(__func__);
  // Unlike the flags, the option is only stored and reaches the capture path at the next
  // successful start.
  codec_option_ = option;
}

void CameraMgrImpl::SetMask(const std::string &path) { capture_->LoadMask(path.c_str()); }

void CameraMgrImpl::SetMaskText(const std::string &text) { capture_->SetMaskText(text.c_str()); }

void CameraMgrImpl::EnableMaskOption(bool on) { capture_->SetMaskOption(on); }

void CameraMgrImpl::Refresh(bool capture_flag) {
  thread_checker_.Check(__func__);
  if (open_)
    capture_->SetCaptureFlag(capture_flag);
  else
    observer_->OnCameraPicture({}, 0, 0);
}

void CameraMgrImpl::SetCaptureMode(int mode) { capture_->SetCaptureMode(mode); }

void CameraMgrImpl::SetPointerPosition(double x, double y) { capture_->SetPointerPosition(x, y); }

void CameraMgrImpl::PointerEvent(int kind, double x, double y) {
  capture_->PointerEvent(kind, x, y);
}

// Status 0 announces the cached properties of whichever device sent it, while the status itself is
// passed on only for the selected device. Both are decided from a copy taken under the lock.
void CameraMgrImpl::OnCaptureDeviceStatus(const std::string &device_id, int status, int extra) {
  DeviceInfo info;
  bool selected = false;
  {
    // An id first seen here is cached with zeros.
    webrtc::CriticalSectionScoped lock(shared_lock_.get());
    info = device_info_[device_id];
    selected = device_id == selected_id_;
  }
  if (status == 0)
    observer_->OnCameraCapability(device_id, info.first_value, static_cast<int16_t>(info.location));
  if (selected)
    observer_->OnCameraStatus(device_id, static_cast<voip::VideoCaptureType>(info.kind),
                              info.location, status, extra);
}

void CameraMgrImpl::OnCaptureDeviceValue(const std::string &device_id, int value) {
  if (device_id == CurrentDeviceId())
    observer_->OnCameraDeviceValue(device_id, value);
}

void CameraMgrImpl::OnCaptureValue(const std::string &, bool flag, float x, float y) {
  observer_->OnCaptureValue(flag, x, y);
}

void CameraMgrImpl::DeliverFrame(const webrtc::VideoFrame &frame) {
  if (!frame.preview_only) {
    observer_->OnPreviewFrame(frame);
    return;
  }
  // The frame is turned before the lock is taken, so KeptFrame waits only for the move. A failed
  // rotation replaces the previously kept frame with an empty one.
  webrtc::VideoFrame source(frame);
  webrtc::VideoFrame upright;
  if (source.RotateToUpright(upright) != 0)
    upright = webrtc::VideoFrame();
  webrtc::CriticalSectionScoped lock(shared_lock_.get());
  kept_frame_ = std::move(upright);
}

webrtc::VideoFrame CameraMgrImpl::KeptFrame() const {
  webrtc::CriticalSectionScoped lock(shared_lock_.get());
  return kept_frame_;
}

} // namespace voip2
