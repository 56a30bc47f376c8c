/*
 * Fills a table of factory functions with the built-in RTP manager, stream decoder, render stream
 * and encoder driver; the lambdas capture nothing, so the table depends on no local state, and an
 * object is built when its factory is called with the caller's arguments.
 */
#include "video/engine/vie_channel_parts.h"

#include "video/engine/builtin_encoder_driver.h"
#include "video/engine/builtin_stream_decoder.h"

namespace webrtc {

ViEEngineParts ViEEngineParts::BuiltIn() {
  ViEEngineParts parts;
  parts.create_rtp_manager = [](talk_base::Thread *network) {
    return RtpRtcpMgr::Create(false, network);
  };
  parts.create_stream_decoder = [](int channel_id, ViEDecodedFrameObserver *observer) {
    return CreateBuiltInStreamDecoder(channel_id, observer);
  };
  parts.create_render_stream = [](IncomingVideoStreamBufCallback *callback) {
    return std::make_unique<IncomingVideoStreamBuf>(callback);
  };
  parts.create_encoder_driver = [](GenericEncoderObserver *observer,
                                   talk_base::Thread *encoder_thread) {
    return std::make_unique<BuiltInEncoderDriver>(observer, encoder_thread);
  };
  return parts;
}

} // namespace webrtc
