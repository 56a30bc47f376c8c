#include "rtp_rtcp/rtp_rtcp_mgr_impl.h"
#include "video/engine/vie_channel_parts.h"

namespace webrtc {

ViEEngineParts ViEEngineParts::BuiltIn() {
  ViEEngineParts parts;
  parts.create_rtp_manager = [](talk_base::Thread *network) {
    return std::unique_ptr<RtpRtcpMgr>(new RtpRtcpMgrImpl(network));
  };
  parts.create_render_stream = [](IncomingVideoStreamBufCallback *callback) {
    return std::make_unique<IncomingVideoStreamBuf>(callback);
  };
  return parts;
}

} // namespace webrtc
