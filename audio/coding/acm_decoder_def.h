// What a codec wrapper hands the decoding side for one payload type: the decoder kind, the
// decoder's entries and the instance they run on. The decoding side then calls the entries
// itself, on its own thread, without the wrapper. A plain record.
#ifndef AUDIO_CODING_ACM_DECODER_DEF_H_
#define AUDIO_CODING_ACM_DECODER_DEF_H_

#include <cstdint>

#include "audio/codecs/decoder_functions.h"

namespace webrtc {

// The same numbers stand in the codec table's decoder-kind column.
enum ACMDecoderKind : int32_t {
  kDecoderPcmu = 1,
  kDecoderPcma = 2,
  kDecoderPcmuStereo = 3,
  kDecoderPcmaStereo = 4,
  kDecoderIlbc = 5,
  kDecoderIsac = 6,
  kDecoderPcm16b8k = 8,
  kDecoderPcm16b16k = 9,
  kDecoderPcm16b32k = 10,
  kDecoderPcm16b8kStereo = 12,
  kDecoderPcm16b16kStereo = 13,
  kDecoderPcm16b32kStereo = 14,
  kDecoderG722 = 15,
  kDecoderG722Stereo = 16,
  kDecoderRed = 17,
  kDecoderTelephoneEvent = 18,
  kDecoderCng = 19,
  kDecoderG729 = 21,
  kDecoderOpus = 33,
  kDecoderOpus32k = 34,
  kDecoderSpeex8k = 35,
  kDecoderSpeex16k = 36,
};

struct ACMDecoderDef {
  int32_t kind = 0;
  int32_t payload_type = -1;
  // Any entry may be null (comfort noise, telephone events and RED have none).
  AudioDecodeFunction decode = nullptr;
  AudioConcealFunction conceal = nullptr;
  AudioDecoderInitFunction init = nullptr;
  // How many samples a payload decodes to, asked before decoding it: the decode entries take no
  // room argument.
  AudioDecodedSamplesFunction decoded_samples = nullptr;
  // Owned by the wrapper, which outlives every use of the definition.
  void *instance = nullptr;
  int16_t sampling_rate_hz = 0;
};

} // namespace webrtc

#endif // AUDIO_CODING_ACM_DECODER_DEF_H_
