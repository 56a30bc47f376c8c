// What the engine's channels and encoder build on: the RTP manager, each channel's stream decoder
// and render stream buffer, and the encoder driver. The engine makes them through
// ViEEngineParts, so that a build or a test chooses them.
#ifndef VIDEO_ENGINE_VIE_CHANNEL_PARTS_H_
#define VIDEO_ENGINE_VIE_CHANNEL_PARTS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "render/pipeline/incoming_video_stream_buf.h"
#include "rtp_rtcp/rtp_rtcp_mgr.h"
#include "video/coding/generic_encoder.h"
#include "video/coding/incoming_video_stream_buf_callback.h"
#include "video/coding/video_frame.h"
#include "video/engine/vie_stream_decoder.h"

namespace talk_base {
class Thread;
} // namespace talk_base

namespace webrtc {

// The shared encoder's view of its encoder driver (the shape of video coding's
// VCMGenericEncoder): it encodes the newest frame on the encoder thread.
class ViEEncoderDriver {
public:
  virtual ~ViEEncoderDriver() = default;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  // Takes `frame`'s picture; the caller gets the previously pending buffer back.
  virtual void Encode(const VideoEncodeParams &params, VideoFrame *frame) = 0;
  virtual void OnReferencePictureAck(int32_t picture_id) = 0;
  virtual void OnPictureLoss(int32_t picture_id) = 0;
  virtual void SetRoundTripTime(int32_t rtt_ms) = 0;
};

// The creators behind one engine. A missing decoder or render stream creator makes channel
// creation fail.
struct ViEEngineParts {
  std::function<std::unique_ptr<RtpRtcpMgr>(talk_base::Thread *network)> create_rtp_manager;
  std::function<std::unique_ptr<ViEStreamDecoder>(int channel_id, ViEDecodedFrameObserver *)>
      create_stream_decoder;
  std::function<std::unique_ptr<IncomingVideoStreamBuf>(IncomingVideoStreamBufCallback *)>
      create_render_stream;
  // On `encoder_thread`; without it the encoder drops every frame.
  std::function<std::unique_ptr<ViEEncoderDriver>(GenericEncoderObserver *,
                                                  talk_base::Thread *encoder_thread)>
      create_encoder_driver;

  // The parts this build has.
  static ViEEngineParts BuiltIn();
};

} // namespace webrtc

#endif // VIDEO_ENGINE_VIE_CHANNEL_PARTS_H_
