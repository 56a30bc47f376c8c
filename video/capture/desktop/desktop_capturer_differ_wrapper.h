// A screen capturer over another one that replaces each frame's updated region by the 32x32
// blocks that really differ from the previous frame. Runs on the capturing thread.
#ifndef VIDEO_CAPTURE_DESKTOP_DESKTOP_CAPTURER_DIFFER_WRAPPER_H_
#define VIDEO_CAPTURE_DESKTOP_DESKTOP_CAPTURER_DIFFER_WRAPPER_H_

#include <memory>

#include "video/capture/desktop/desktop_capturer.h"

namespace webrtc {

class DesktopCapturerDifferWrapper : public DesktopCapturer, public DesktopCapturer::Callback {
public:
  static constexpr int kBlockSize = 32;

  explicit DesktopCapturerDifferWrapper(std::unique_ptr<DesktopCapturer> base_capturer);
  ~DesktopCapturerDifferWrapper() override;

  void Start(DesktopCapturer::Callback *callback) override;
  void SetSharedMemoryFactory(std::unique_ptr<SharedMemoryFactory> factory) override;
  void CaptureFrame() override;
  void SetExcludedWindow(void *window) override;
  bool GetSourceList(SourceList *sources) override;
  bool SelectSource(SourceId id) override;
  bool FocusSelectedSource() override;

  void OnCaptureResult(Result result, std::unique_ptr<DesktopFrame> frame) override;

  // Adds to `output` the blocks of `rect` (inside both frames) where the frames differ.
  static void CompareArea(const DesktopFrame &old_frame, const DesktopFrame &new_frame,
                          DesktopRect rect, DesktopRegion *output);
  // The block-row test, vectorised or plain; both answer alike.
  static bool RowsDiffer(const uint8_t *old_row, const uint8_t *new_row, int bytes, bool sse2);

private:
  std::unique_ptr<DesktopCapturer> base_capturer_;
  DesktopCapturer::Callback *callback_ = nullptr;
  std::unique_ptr<SharedDesktopFrame> last_frame_;
};

} // namespace webrtc

#endif // VIDEO_CAPTURE_DESKTOP_DESKTOP_CAPTURER_DIFFER_WRAPPER_H_
