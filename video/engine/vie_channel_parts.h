// What a video channel builds on besides its RTP module: the stream decoder that turns payloads
// into pictures on its own thread, and the render stream buffer that hands those pictures on time
// to the peer's renderer. The engine makes both through ViEEngineParts, so that a build or a test
// chooses them.
#ifndef VIDEO_ENGINE_VIE_CHANNEL_PARTS_H_
#define VIDEO_ENGINE_VIE_CHANNEL_PARTS_H_

#include <cstdint>
#include <functional>
#include <memory>

#include "media/receive_statistics.h"
#include "media/rtp_header.h"
#include "render/incoming_video_stream_buf.h"
#include "rtp_rtcp/rtp_rtcp_mgr.h"
#include "video/coding/incoming_video_stream_buf_callback.h"
#include "video/coding/video_frame.h"

namespace talk_base {
class Thread;
} // namespace talk_base

namespace webrtc {

// Decoded pictures of one stream decoder, on its decoding thread.
class ViEDecodedFrameObserver {
public:
  virtual int32_t OnDecodedFrame(const VideoFrame &frame) = 0;

protected:
  virtual ~ViEDecodedFrameObserver() = default;
};

class ViEStreamDecoder {
public:
  virtual ~ViEStreamDecoder() = default;
  // One received payload with its parsed header; `reset` marks a new remote stream.
  virtual void IncomingPayload(const uint8_t *payload, uint32_t length,
                               const WebRtcRTPHeader &header, bool reset) = 0;
  virtual void GetStatistics(JitterAndLostStatistics &jitter, VideoDecoderStatistics &decoder) = 0;
  virtual void SetReceiveFlag(uint32_t value) = 0;
};

// The creators behind one engine. A missing decoder or render stream creator makes channel
// creation fail.
struct ViEEngineParts {
  std::function<std::unique_ptr<RtpRtcpMgr>(talk_base::Thread *network)> create_rtp_manager;
  std::function<std::unique_ptr<ViEStreamDecoder>(int channel_id, ViEDecodedFrameObserver *)>
      create_stream_decoder;
  std::function<std::unique_ptr<IncomingVideoStreamBuf>(IncomingVideoStreamBufCallback *)>
      create_render_stream;

  // The parts this build has.
  static ViEEngineParts BuiltIn();
};

} // namespace webrtc

#endif // VIDEO_ENGINE_VIE_CHANNEL_PARTS_H_
