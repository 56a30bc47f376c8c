// What the call engine uses of the video engine itself: the engine object that its
// sub-interfaces come from (reached through voip::ViEWrap) and its observers. Created and deleted
// on "voip.w"; its observers may be called from its threads.
#ifndef VIDEO_ENGINE_VIDEO_ENGINE_H_
#define VIDEO_ENGINE_VIDEO_ENGINE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "media/video_codec.h"

namespace mask {

// The mask properties the capture path reports: the voice effects by name with their level, the
// windows' pointer option and the flag of the running capture device.
struct MaskProp {
  std::vector<std::string> effects;
  float effect_level = 1.0f;
  bool window_option = false;
  bool capture_flag = true;
};

} // namespace mask

namespace talk_base {
class Thread;
} // namespace talk_base

namespace webrtc {

// Its one slot makes the engine run its camera auto-stop check.
class VideoEngineObserver {
public:
  virtual void OnVideoEngineEvent() = 0;

protected:
  virtual ~VideoEngineObserver() = default;
};

class ViEMaskObserver {
public:
  virtual void OnMaskState(bool on, const std::string &text) = 0;
  virtual void OnMaskFlag(bool on) = 0;
  virtual void OnMaskLoadStatus(const std::string &mask_path, int32_t status) = 0;
  virtual void OnMaskProperties(const mask::MaskProp &properties) = 0;
  virtual void OnMaskValue(unsigned value) = 0;

protected:
  virtual ~ViEMaskObserver() = default;
};

class VideoEngine {
public:
  // A new engine whose RTP runs on `network`; `owner` hears of a lasting low send rate.
  static VideoEngine *Create(VideoEngineObserver *owner, talk_base::Thread *network);
  // False while a sub-interface is held; otherwise deletes the engine and clears `engine`.
  static bool Delete(VideoEngine *&engine);

  virtual ~VideoEngine() = default;
};

} // namespace webrtc

#endif // VIDEO_ENGINE_VIDEO_ENGINE_H_
