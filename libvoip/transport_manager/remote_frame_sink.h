// The engine's receiver of a peer's decoded video frames, called on the video engine's decoding
// thread.
#ifndef LIBVOIP_TRANSPORT_MANAGER_REMOTE_FRAME_SINK_H_
#define LIBVOIP_TRANSPORT_MANAGER_REMOTE_FRAME_SINK_H_

#include <string>

#include "video/coding/video_frame.h"

namespace voip {

class RemoteFrameSink {
public:
  virtual void OnRemoteFrame(const std::string &peer, const webrtc::VideoFrame &frame) = 0;

protected:
  virtual ~RemoteFrameSink() = default;
};

} // namespace voip

#endif // LIBVOIP_TRANSPORT_MANAGER_REMOTE_FRAME_SINK_H_
