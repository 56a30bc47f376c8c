// One audio codec as every layer names it: the coding module's send codec, a row of the codec
// table, the RTP payload registrations and the voice engine's codec settings. A plain record.
#ifndef AUDIO_CODING_CODEC_DESCRIPTION_H_
#define AUDIO_CODING_CODEC_DESCRIPTION_H_

#include <cstdint>

namespace webrtc {

struct CodecDescription {
  int32_t pltype = 0;
  // NUL-terminated.
  char plname[32] = {};
  // Sampling rate in Hz.
  int32_t plfreq = 0;
  // Packet size in samples per channel.
  int32_t pacsize = 0;
  int32_t channels = 0;
  // Bit rate in bit/s.
  int32_t rate = 0;
};

} // namespace webrtc

#endif // AUDIO_CODING_CODEC_DESCRIPTION_H_
