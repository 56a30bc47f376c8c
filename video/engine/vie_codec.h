// The video engine's codec sub-interface: its codec list (VP8, H264) and the send codec. Taken
// with one more reference, given back with Release; called from "voip.w".
#ifndef VIDEO_ENGINE_VIE_CODEC_H_
#define VIDEO_ENGINE_VIE_CODEC_H_

#include <cstdint>

#include "video/engine/video_engine.h"

namespace webrtc {

class ViECodec {
public:
  static ViECodec *GetInterface(VideoEngine *engine);

  virtual int Release() = 0;
  virtual int NumberOfCodecs() = 0;
  // 0 with entry `index`; -1 outside the list.
  virtual int GetCodec(int index, VideoCodec &codec) = 0;
  // -1 for another codec, or a size above 1920 x 1200, or when the encoder refuses.
  virtual int SetSendCodec(const VideoCodec &codec, uint32_t frame_rate) = 0;

protected:
  virtual ~ViECodec() = default;
};

} // namespace webrtc

#endif // VIDEO_ENGINE_VIE_CODEC_H_
