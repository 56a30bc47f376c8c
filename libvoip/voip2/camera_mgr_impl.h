// The capture device manager: the chosen camera, virtual camera or screen, its capture format
// and output settings, the mask-renderer options of the capture path, and the capture events and
// preview frames handed to the engine. Lives on "voip.w"; the video engine's device events and
// frames come on its own threads and only touch the state guarded by `shared_lock_`.
#ifndef LIBVOIP_VOIP2_CAMERA_MGR_IMPL_H_
#define LIBVOIP_VOIP2_CAMERA_MGR_IMPL_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "base/critical_section_wrapper.h"
#include "base/thread_checker.h"
#include "libvoip/voip2/managers.h"
#include "video/engine/vie_capture.h"

namespace voip2 {

struct CameraFormat {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t frame_rate = 0;
  uint32_t pixel_limit = 0;
};

class CameraMgrImpl : public CameraMgr,
                      public webrtc::ViECaptureDeviceObserver,
                      public webrtc::ViEFrameCallback {
public:
  static const CameraFormat kMaskFormat;
  static const CameraFormat kScreenFormat;

  // Takes over one reference to `capture` and registers with it at once; `default_format` is
  // the codec defaults' capture size and rate, its pixel limit their product.
  CameraMgrImpl(webrtc::ViECapture *capture, CameraMgrObserver *observer,
                const CameraFormat &default_format);
  ~CameraMgrImpl() override;
  CameraMgrImpl(const CameraMgrImpl &) = delete;
  CameraMgrImpl &operator=(const CameraMgrImpl &) = delete;

  // CameraMgr
  void StopCamera() override;
  std::string CurrentDeviceId() const override;
  unsigned GetDeviceCount() override;
  bool GetDevice(unsigned index, std::string *name, std::string *id) override;
  bool SelectDevice(const std::string &id) override;
  bool StartCamera(bool mask_mode) override;
  bool GetDeviceType(const std::string &id, voip::VideoCaptureType *type) override;
  void SetCaptureSize(uint32_t width, uint32_t height) override;
  void SetSendSize(uint32_t width, uint32_t height) override;
  void SetOrientation(voip::OrientationMode mode) override;
  void SetDeviceFlags(int flash, int torch, int option) override;
  void SetCodecOption(uint8_t option) override;
  void SetMask(const std::string &path) override;
  void SetMaskText(const std::string &text) override;
  void EnableMaskOption(bool on) override;
  void Refresh(bool capture_flag) override;
  void SetCaptureMode(int mode) override;
  void SetPointerPosition(double x, double y) override;
  void PointerEvent(int kind, double x, double y) override;

  // webrtc::ViECaptureDeviceObserver, on the video engine's threads.
  void OnCaptureDeviceStatus(const std::string &device_id, int status, int extra) override;
  void OnCaptureDeviceValue(const std::string &device_id, int value) override;
  void OnCaptureValue(const std::string &device_id, bool flag, float x, float y) override;

  // webrtc::ViEFrameCallback, on the capture thread.
  void DeliverFrame(const webrtc::VideoFrame &frame) override;

  // The last frame the video engine asked to keep (empty when none).
  webrtc::VideoFrame KeptFrame() const;

  static int RotationDegrees(voip::OrientationMode mode);

private:
  struct DeviceInfo {
    int first_value = 0;
    int kind = 0;
    int location = 0;
  };

  bool StartCapture();
  bool CachedDeviceInfo(const std::string &id, DeviceInfo *info) const;
  void StoreSelectedId(const std::string &id);
  void CloseDevice();

  webrtc::ViECapture *capture_;
  CameraMgrObserver *observer_;
  const CameraFormat default_format_;
  bool mask_mode_ = false;
  bool open_ = false;
  bool wanted_ = false;
  uint8_t codec_option_ = 0;
  uint32_t flash_flags_ = 0;
  uint32_t torch_flags_ = 0;
  uint8_t device_option_ = 0;
  uint32_t mask_width_ = 0;
  uint32_t mask_height_ = 0;
  uint32_t send_width_ = 0;
  uint32_t send_height_ = 0;
  int rotation_ = 0;
  talk_base::ThreadChecker thread_checker_{"CameraMgrImpl"};

  // Shared with the video engine's threads: the selected id and the device info cache (written
  // on "voip.w", read by the device events) and the kept frame (written by the capture thread).
  const std::unique_ptr<webrtc::CriticalSectionWrapper> shared_lock_;
  std::string selected_id_;
  std::map<std::string, DeviceInfo> device_info_;
  webrtc::VideoFrame kept_frame_;
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_CAMERA_MGR_IMPL_H_
