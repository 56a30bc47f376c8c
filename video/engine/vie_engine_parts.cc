#include "video/engine/vie_channel_parts.h"

namespace webrtc {

ViEEngineParts ViEEngineParts::BuiltIn() {
  ViEEngineParts parts;
  parts.create_rtp_manager = [](talk_base::Thread *network) {
    return RtpRtcpMgr::Create(false, network);
  };
  parts.create_render_stream = [](IncomingVideoStreamBufCallback *callback) {
    return std::make_unique<IncomingVideoStreamBuf>(callback);
  };
  return parts;
}

} // namespace webrtc
