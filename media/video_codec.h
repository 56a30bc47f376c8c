// The description of a video codec as the video engine lists it and the call engine chooses its
// send codec, and the settings the encoder driver hands a codec. A plain value.
#ifndef MEDIA_VIDEO_CODEC_H_
#define MEDIA_VIDEO_CODEC_H_

#include <cstdint>

namespace webrtc {

// The numbers of VideoCodec::codecType, which the encoder driver's parameters and the jitter
// buffer's frames take too. The codec list names RED with 2; no coder takes RED, so to the coders
// and the jitter buffer 2 is a codec they do not know.
enum VideoCodecKind : int32_t {
  kVideoCodecH264 = 0,
  kVideoCodecVP8 = 1,
  kVideoCodecRED = 2,
  kVideoCodecUnknown = kVideoCodecRED,
};

struct VideoCodec {
  int32_t codecType = kVideoCodecH264; // VideoCodecKind
  char plName[32] = {};
  uint8_t plType = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  int32_t complexity = 0;
  uint8_t flags = 0;
  // Encoder settings.
  uint32_t maxFramerate = 0;
  uint32_t maxBitrate = 0; // kbit/s
  bool codecOption = false;
  // Only key frames and frames predicted from the last one.
  bool singleReference = false;
};

} // namespace webrtc

#endif // MEDIA_VIDEO_CODEC_H_
