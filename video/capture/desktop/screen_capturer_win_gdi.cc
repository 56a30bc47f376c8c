#include "video/capture/desktop/screen_capturer_win_gdi.h"

#include "base/tick_time.h"
#include "platform/kernel32/library_loader.h"
#include "video/capture/desktop/desktop_capturer_differ_wrapper.h"
#include "video/capture/desktop/desktop_frame_win.h"

namespace webrtc {
namespace {

constexpr DWORD kSourceCopyWithLayers = SRCCOPY | CAPTUREBLT; // 0x40CC0020

int64_t NanosecondClock() { return TickTime::MillisecondTimestamp() * 1000000; }

} // namespace

ScreenCapturerWinGdi::ScreenCapturerWinGdi(const DesktopCaptureOptions &options) {
  if (options.disableComposition) {
    dwmapi_library_ = LoadLibraryA("dwmapi.dll");
    if (dwmapi_library_ != nullptr)
      composition_func_ = reinterpret_cast<DwmEnableCompositionFunction>(
          GetProcAddress(dwmapi_library_, "DwmEnableComposition"));
  }
}

ScreenCapturerWinGdi::~ScreenCapturerWinGdi() {
  ReleaseDeviceContexts();
  if (composition_func_ != nullptr)
    composition_func_(1);
  if (dwmapi_library_ != nullptr)
    FreeLibrary(dwmapi_library_);
}

void ScreenCapturerWinGdi::ReleaseDeviceContexts() {
  if (desktop_dc_ != nullptr)
    ReleaseDC(nullptr, desktop_dc_);
  if (memory_dc_ != nullptr)
    DeleteDC(memory_dc_);
  desktop_dc_ = nullptr;
  memory_dc_ = nullptr;
}

void ScreenCapturerWinGdi::Start(Callback *callback) {
  callback_ = callback;
  if (composition_func_ != nullptr)
    composition_func_(0);
}

void ScreenCapturerWinGdi::SetSharedMemoryFactory(std::unique_ptr<SharedMemoryFactory> factory) {
  shared_memory_factory_ = std::move(factory);
}

bool ScreenCapturerWinGdi::GetSourceList(SourceList *sources) { return GetScreenList(sources); }

bool ScreenCapturerWinGdi::SelectSource(SourceId id) {
  std::wstring key;
  if (!IsScreenValid(id, &key))
    return false;
  current_screen_id_ = id;
  current_device_key_ = key;
  return true;
}

DesktopRect ScreenCapturerWinGdi::GetScreenRect(SourceId id) {
  std::wstring key;
  if (!IsScreenValid(id, &key))
    return DesktopRect();
  return webrtc::GetScreenRect(id, key);
}

bool ScreenCapturerWinGdi::PrepareCaptureResources() {
  std::unique_ptr<Desktop> input_desktop = Desktop::GetInputDesktop();
  if (input_desktop && !desktop_.IsSame(*input_desktop)) {
    ReleaseDeviceContexts();
    desktop_.SetThreadDesktop(std::move(input_desktop));
    if (composition_func_ != nullptr)
      composition_func_(0);
  }
  const DesktopRect screen_rect = GetFullscreenRect();
  if (!screen_rect.equals(desktop_dc_rect_)) {
    ReleaseDeviceContexts();
    desktop_dc_rect_ = DesktopRect();
  }
  if (desktop_dc_ == nullptr) {
    desktop_dc_ = GetDC(nullptr);
    memory_dc_ = desktop_dc_ != nullptr ? CreateCompatibleDC(desktop_dc_) : nullptr;
    if (desktop_dc_ == nullptr || memory_dc_ == nullptr) {
      ReleaseDeviceContexts();
      return false;
    }
    desktop_dc_rect_ = screen_rect;
    queue_[0].reset();
    queue_[1].reset();
    current_ = 0;
  }
  return true;
}

bool ScreenCapturerWinGdi::CaptureImage() {
  const DesktopRect screen_rect = webrtc::GetScreenRect(current_screen_id_, current_device_key_);
  if (screen_rect.is_empty())
    return false;
  const DesktopSize size = screen_rect.size();
  if (!queue_[current_] || !queue_[current_]->size().equals(size)) {
    std::unique_ptr<DesktopFrameWin> frame =
        DesktopFrameWin::Create(size, shared_memory_factory_.get(), desktop_dc_);
    if (!frame)
      return false;
    queue_[current_] = SharedDesktopFrame::Wrap(std::move(frame));
  }
  auto *frame = static_cast<DesktopFrameWin *>(queue_[current_]->GetUnderlyingFrame());
  HGDIOBJ previous = SelectObject(memory_dc_, frame->bitmap());
  if (previous == nullptr || previous == HGDI_ERROR)
    return false;
  const bool copied = BitBlt(memory_dc_, 0, 0, size.width(), size.height(), desktop_dc_,
                             screen_rect.left(), screen_rect.top(), kSourceCopyWithLayers) != 0;
  SelectObject(memory_dc_, previous);
  return copied;
}

void ScreenCapturerWinGdi::CaptureFrame() {
  const int64_t start = NanosecondClock();
  current_ = (current_ + 1) % 2;
  // Without device contexts this round has no frame; the next one tries to make them again.
  if (!PrepareCaptureResources() || !CaptureImage()) {
    callback_->OnCaptureResult(Result::ERROR_TEMPORARY, nullptr);
    return;
  }
  std::unique_ptr<SharedDesktopFrame> frame = queue_[current_]->Share();
  frame->set_dpi(DesktopVector(GetDeviceCaps(desktop_dc_, LOGPIXELSX),
                               GetDeviceCaps(desktop_dc_, LOGPIXELSY)));
  frame->mutable_updated_region()->SetRect(DesktopRect::MakeSize(frame->size()));
  frame->set_capture_time_ms((NanosecondClock() - start) / 1000000);
  frame->set_capturer_id(kCapturerId);
  callback_->OnCaptureResult(Result::SUCCESS, std::move(frame));
}

std::unique_ptr<DesktopCapturer> CreateRawScreenCapturer(const DesktopCaptureOptions &options) {
  return std::make_unique<ScreenCapturerWinGdi>(options);
}

std::unique_ptr<DesktopCapturer> CreateScreenCapturer(const DesktopCaptureOptions &options) {
  std::unique_ptr<DesktopCapturer> capturer = CreateRawScreenCapturer(options);
  if (options.detectUpdatedRegion)
    capturer = std::make_unique<DesktopCapturerDifferWrapper>(std::move(capturer));
  return capturer;
}

} // namespace webrtc
