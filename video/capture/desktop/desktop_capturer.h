// The screen-capturer interface of the desktop chain, its result callback and its options. A
// capturer is started once and then asked for one frame per round on one thread; the callback
// runs inside CaptureFrame.
#ifndef VIDEO_CAPTURE_DESKTOP_DESKTOP_CAPTURER_H_
#define VIDEO_CAPTURE_DESKTOP_DESKTOP_CAPTURER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "video/capture/desktop/desktop_frame.h"

namespace webrtc {

class SharedMemoryFactory {
public:
  virtual ~SharedMemoryFactory() = default;
};

struct DesktopCaptureOptions {
  static DesktopCaptureOptions CreateDefault() { return DesktopCaptureOptions(); }
  bool disableComposition = false;
  bool detectUpdatedRegion = false;
};

class DesktopCapturer {
public:
  // -1 is the whole virtual desktop, otherwise a display index.
  typedef intptr_t SourceId;
  static constexpr SourceId kFullDesktopScreenId = -1;
  struct Source {
    SourceId id;
    std::string title;
  };
  typedef std::vector<Source> SourceList;

  enum class Result { SUCCESS = 0, ERROR_TEMPORARY = 1 };

  class Callback {
  public:
    virtual void OnCaptureResult(Result result, std::unique_ptr<DesktopFrame> frame) = 0;
    virtual ~Callback() = default;
  };

  virtual ~DesktopCapturer() = default;
  virtual void Start(Callback *callback) = 0;
  virtual void SetSharedMemoryFactory(std::unique_ptr<SharedMemoryFactory>) {}
  virtual void CaptureFrame() = 0;
  virtual DesktopRect GetScreenRect(SourceId) { return DesktopRect(); }
  virtual void SetExcludedWindow(void *) {}
  virtual bool GetSourceList(SourceList *) { return true; }
  virtual bool SelectSource(SourceId) { return false; }
  virtual bool FocusSelectedSource() { return false; }
};

} // namespace webrtc

#endif // VIDEO_CAPTURE_DESKTOP_DESKTOP_CAPTURER_H_
