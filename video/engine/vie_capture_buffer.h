// Between the capture device and the consumers of captured pictures: keeps only the newest
// picture handed in on the device's thread and, on the capture thread "v.capturer", crops it to
// the requested aspect, greys it when asked, scales a copy to the send size and hands the results
// to the raw, preview and send callbacks. The mask operations have no renderer behind them.
#ifndef VIDEO_ENGINE_VIE_CAPTURE_BUFFER_H_
#define VIDEO_ENGINE_VIE_CAPTURE_BUFFER_H_

#include <cstdint>
#include <memory>
#include <string>

#include "base/critical_section_wrapper.h"
#include "base/message_handler.h"
#include "base/thread.h"
#include "base/thread_checker.h"
#include "video/coding/video_frame.h"
#include "video/coding/vie_frame_callback.h"
#include "video/engine/video_engine.h"

namespace webrtc {

// The send size for a picture and a pixel budget: the nearest scale step, or, when that stays
// above 0.9 x the budget, the size scaled to the budget exactly (sides even, within the picture).
void ChooseSendSize(uint32_t width, uint32_t height, uint32_t target_pixels, uint32_t *send_width,
                    uint32_t *send_height);

class ViECaptureBuffer : public talk_base::MessageHandler {
public:
  enum MessageId : uint32_t {
    kLoadMask = 1,
    kUnloadMask = 2,
    kSetAspectRatio = 5,
    kSetSendSize = 6,
    kSetGrayscale = 7,
    kGetMaskPaths = 9,
    kProcessPendingFrame = 11,
  };

  struct MaskPaths {
    std::string model;
    std::string asset;
    std::string current;
    bool loaded = false;
  };

  ViECaptureBuffer(talk_base::Thread *thread, ViEMaskObserver *mask_observer);
  ~ViECaptureBuffer() override;

  // Any thread; each waits for a delivery in progress.
  void SetSendCallback(ViEFrameCallback *callback);
  void SetPreviewCallback(ViEFrameCallback *callback);
  void SetRawFrameCallback(ViEFrameCallback *callback);

  // Posted to the capture thread.
  void SetAspectRatio(int32_t width, int32_t height);
  void SetSendSize(int32_t pixels);
  void SetGrayscale(bool on);
  void LoadMask(const std::string &path);
  // Waits until every earlier request has been handled.
  MaskPaths GetMaskPaths();

  // On the device's thread: swaps `frame` with the waiting picture unless that one is a forced
  // preview picture still waiting.
  void DeliverFrame(VideoFrame &frame);

  void OnMessage(talk_base::Message *message) override;

private:
  void ProcessPendingFrame();
  // Crops `source` into `target` when the aspect asks for it; false when the crop fails.
  bool FitAspect(VideoFrame &source, VideoFrame &target, VideoFrame **result);
  VideoFrame *SendFrame(VideoFrame &picture);

  talk_base::Thread *const thread_;
  talk_base::ThreadChecker owner_;
  ViEMaskObserver *const mask_observer_;
  int32_t target_pixels_ = 0;
  std::unique_ptr<CriticalSectionWrapper> callbacks_lock_;
  ViEFrameCallback *send_callback_ = nullptr;
  ViEFrameCallback *preview_callback_ = nullptr;
  ViEFrameCallback *raw_callback_ = nullptr;
  VideoFrame working_;
  VideoFrame scaled_;
  VideoFrame pending_;
  VideoFrame cropped_;
  std::unique_ptr<CriticalSectionWrapper> pending_lock_;
  int32_t aspect_width_ = 0;
  int32_t aspect_height_ = 0;
  bool grayscale_ = false;
  std::string mask_base_path_;
  std::string current_mask_;
};

} // namespace webrtc

#endif // VIDEO_ENGINE_VIE_CAPTURE_BUFFER_H_
