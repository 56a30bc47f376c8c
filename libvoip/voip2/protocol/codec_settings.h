// The codec preference record: what one side announces in its signalling data and the codec
// manager keeps. A plain value.
#ifndef LIBVOIP_VOIP2_PROTOCOL_CODEC_SETTINGS_H_
#define LIBVOIP_VOIP2_PROTOCOL_CODEC_SETTINGS_H_

#include <cstdint>
#include <string>
#include <vector>

namespace voip2 {

struct CodecSettings {
  std::vector<std::string> audio; // voice codec names, most preferred first
  std::vector<std::string> video; // video codec names, most preferred first
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t fps = 0;
  int32_t cmpl = 0; // video complexity, negative
  bool follow_peer_audio = false;
  bool follow_peer_video = false;
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_PROTOCOL_CODEC_SETTINGS_H_
