// The GDI screen capturer: copies one display, or the whole virtual desktop, into a pair of DIB
// frames used in turn, following the desktop that receives input. Created where the chain is
// built; Start and CaptureFrame on the capturing thread.
#ifndef VIDEO_CAPTURE_DESKTOP_SCREEN_CAPTURER_WIN_GDI_H_
#define VIDEO_CAPTURE_DESKTOP_SCREEN_CAPTURER_WIN_GDI_H_

#include <memory>
#include <string>

#include "platform/gdi/wingdi.h"
#include "video/capture/desktop/desktop_capturer.h"
#include "video/capture/desktop/screen_capture_utils.h"

namespace webrtc {

class ScreenCapturerWinGdi : public DesktopCapturer {
public:
  static constexpr uint32_t kCapturerId = 0x20494447; // "GDI "

  explicit ScreenCapturerWinGdi(const DesktopCaptureOptions &options);
  ~ScreenCapturerWinGdi() override;

  void Start(Callback *callback) override;
  void SetSharedMemoryFactory(std::unique_ptr<SharedMemoryFactory> factory) override;
  void CaptureFrame() override;
  // The display's rectangle, found by the display's own device key.
  DesktopRect GetScreenRect(SourceId id) override;
  bool GetSourceList(SourceList *sources) override;
  bool SelectSource(SourceId id) override;

private:
  typedef int (*DwmEnableCompositionFunction)(UINT);
  // False when the device contexts cannot be had; the next round tries again.
  bool PrepareCaptureResources();
  bool CaptureImage();
  void ReleaseDeviceContexts();

  Callback *callback_ = nullptr;
  std::unique_ptr<SharedMemoryFactory> shared_memory_factory_;
  SourceId current_screen_id_ = kFullDesktopScreenId;
  std::wstring current_device_key_;
  ScopedThreadDesktop desktop_;
  HDC desktop_dc_ = nullptr;
  HDC memory_dc_ = nullptr;
  std::unique_ptr<SharedDesktopFrame> queue_[2];
  int current_ = 0;
  DesktopRect desktop_dc_rect_;
  HMODULE dwmapi_library_ = nullptr;
  DwmEnableCompositionFunction composition_func_ = nullptr;
};

// The factories: the plain capturer, and the one wrapped in the change detector when the
// options ask for it.
std::unique_ptr<DesktopCapturer> CreateRawScreenCapturer(const DesktopCaptureOptions &options);
std::unique_ptr<DesktopCapturer> CreateScreenCapturer(const DesktopCaptureOptions &options);

} // namespace webrtc

#endif // VIDEO_CAPTURE_DESKTOP_SCREEN_CAPTURER_WIN_GDI_H_
