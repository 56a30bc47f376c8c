/*
 * Joins a channel's decoder interface to a VideoStreamDecoder. Packets, statistics requests and
 * receive flags go down to it unchanged; decoded pictures come back through the privately
 * inherited observer and on to the channel's observer. The class is local, so callers get it
 * through the factory as a ViEStreamDecoder.
 */
#include "video/engine/builtin_stream_decoder.h"

#include "video/coding/video_stream_decoder.h"

namespace webrtc {
namespace {

class BuiltInStreamDecoder : public ViEStreamDecoder, private VideoStreamDecoderObserver {
public:
  // The decoder receives this during construction; observer_ is declared first, so it is already
  // set if a picture comes early.
  BuiltInStreamDecoder(int channel_id, ViEDecodedFrameObserver *observer)
      : observer_(observer), decoder_(channel_id, this) {}

  int32_t IncomingPacket(const uint8_t *payload, size_t length, const WebRtcRTPHeader &header,
                         int64_t now_ms, VideoStreamState *state) override {
    return decoder_.IncomingPacket(payload, length, header, now_ms, state);
  }
  void GetStatistics(JitterAndLostStatistics *jitter,
                     VideoDecoderStatistics *decoder) const override {
    decoder_.GetStatistics(jitter, decoder);
  }
  void SetReceiveFlag(int32_t bits) override { decoder_.SetReceiveFlag(bits); }

private:
  // Called by the decoder; without an observer the picture is dropped.
  void DeliverDecodedFrame(VideoFrame *picture) override {
    if (observer_)
      observer_->DeliverDecodedFrame(picture);
  }

  // Not owned: it must stay alive until this object is destroyed.
  ViEDecodedFrameObserver *const observer_;
  // Last: its decoding thread stops before the rest goes.
  VideoStreamDecoder decoder_;
};

} // namespace

std::unique_ptr<ViEStreamDecoder> CreateBuiltInStreamDecoder(int channel_id,
                                                             ViEDecodedFrameObserver *observer) {
  return std::make_unique<BuiltInStreamDecoder>(channel_id, observer);
}

} // namespace webrtc
