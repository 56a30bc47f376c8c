// Routes each peer's decoded pictures to every frame sink registered under the peer's name: the
// caller's frame to the last sink, a fresh copy to each of the others. Sinks change on the engine
// thread while frames arrive on the media threads; a gate lock is taken shared for a delivery and
// exclusive for a change of the sinks. Every method may be called on any thread.
#ifndef RENDER_PIPELINE_RENDER_MGR_H_
#define RENDER_PIPELINE_RENDER_MGR_H_

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/gate_lock.h"
#include "render/pipeline/render_window_observer.h"
#include "render/pipeline/video_frame_callback.h"
#include "video/coding/video_frame.h"

namespace layout {

class RenderMgr : public VideoFrameCallback, public webrtc::RenderWindowObserver {
public:
  RenderMgr() = default;
  ~RenderMgr() override;
  RenderMgr(const RenderMgr &) = delete;
  RenderMgr &operator=(const RenderMgr &) = delete;

  // Both refuse (false) a change made from inside a delivery of this manager, which would wait
  // for itself on the gate. A sink occurs at most once per name.
  bool AddFrameSink(const std::string &name, webrtc::ViEFrameCallback *sink) override;
  bool RemoveFrameSink(const std::string &name, webrtc::ViEFrameCallback *sink) override;

  void OnVideoFrame(const std::string &name, const webrtc::VideoFrame &frame) override;

private:
  struct PeerSinks {
    std::vector<webrtc::ViEFrameCallback *> sinks; // in registration order
    // Two deliveries of one name on two threads take turns on the copy buffer.
    std::mutex copy_lock;
    webrtc::VideoFrame copy;
  };

  bool DeliveringOnThisThread() const;

  GateLock gate_;
  std::map<std::string, std::unique_ptr<PeerSinks>> peers_;
};

} // namespace layout

#endif // RENDER_PIPELINE_RENDER_MGR_H_
