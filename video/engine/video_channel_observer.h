// The owner of a video channel on the call side (its media channel): it sends the channel's
// outgoing RTP and RTCP packets. Called from the video engine's RTP thread.
#ifndef VIDEO_ENGINE_VIDEO_CHANNEL_OBSERVER_H_
#define VIDEO_ENGINE_VIDEO_CHANNEL_OBSERVER_H_

namespace webrtc {

class VideoChannelObserver {
public:
  virtual void SendVideoRtp(const unsigned char *data, int size) = 0;
  virtual void SendVideoRtcp(const unsigned char *data, int size) = 0;

protected:
  virtual ~VideoChannelObserver() = default;
};

} // namespace webrtc

#endif // VIDEO_ENGINE_VIDEO_CHANNEL_OBSERVER_H_
