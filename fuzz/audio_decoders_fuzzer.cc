// Audio payloads from the network for every built decoder (G.711 both laws, L16, G.722, G.729,
// Opus at 48000 and 32000 Hz, Speex): the first byte picks the decoder. Each decode gets exactly
// the room its DecodedSamples query promised and must write no more (the sanitizer checks) and
// return that count or -1.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/codecs/decoder_functions.h"
#include "audio/codecs/g711.h"
#include "audio/codecs/g722.h"
#include "audio/codecs/g729.h"
#include "audio/codecs/opus_interface.h"
#include "audio/codecs/pcm16b.h"
#include "audio/codecs/speex_interface.h"

namespace {

struct Decoder {
  void *instance;
  webrtc::AudioDecodeFunction decode;
  webrtc::AudioDecodedSamplesFunction decoded_samples;
};

void Check(const Decoder &decoder, const uint8_t *payload, int16_t length) {
  const int16_t expected = decoder.decoded_samples(decoder.instance, payload, length);
  std::vector<int16_t> samples(expected > 0 ? expected : 1);
  int16_t speech_type = 0;
  const int16_t decoded =
      decoder.decode(decoder.instance, payload, length, samples.data(), &speech_type);
  if (decoded != -1 && (expected < 0 || decoded > expected))
    abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 4001)
    return 0;
  const std::vector<uint8_t> payload(data + 1, data + size);
  const int16_t length = static_cast<int16_t>(payload.size());
  switch (data[0] % 8) {
  case 0:
    Check({nullptr, webrtc::G711_DecodeA, webrtc::G711_DecodedSamples}, payload.data(), length);
    break;
  case 1:
    Check({nullptr, webrtc::G711_DecodeU, webrtc::G711_DecodedSamples}, payload.data(), length);
    break;
  case 2:
    Check({nullptr, webrtc::Pcm16b_Decode, webrtc::Pcm16b_DecodedSamples}, payload.data(), length);
    break;
  case 3: {
    webrtc::G722State *state = nullptr;
    webrtc::G722_Create(&state);
    webrtc::G722_Init(state);
    Check({state, webrtc::G722_Decode, webrtc::G722_DecodedSamples}, payload.data(), length);
    webrtc::G722_Free(state);
    break;
  }
  case 4: {
    webrtc::G729DecInst *state = webrtc::G729_CreateDec();
    for (int16_t offset = 0; offset < length; offset += webrtc::kG729FrameBytes)
      Check({state, webrtc::G729_Decode, webrtc::G729_DecodedSamples}, payload.data() + offset,
            static_cast<int16_t>(length - offset));
    webrtc::G729_FreeDec(state);
    break;
  }
  case 5:
  case 6: {
    webrtc::OpusInst *state = nullptr;
    webrtc::Opus_DecoderCreate(&state, data[0] % 8 == 5 ? 48000 : 32000, 1);
    Check({state, webrtc::Opus_Decode, webrtc::Opus_DecodedSamples}, payload.data(), length);
    // A loss after whatever came: the concealment's count holds too.
    Check({state, webrtc::Opus_Decode, webrtc::Opus_DecodedSamples}, nullptr, 0);
    webrtc::Opus_Free(state);
    break;
  }
  case 7: {
    webrtc::SpeexInst *state = nullptr;
    webrtc::Speex_CreateDec(&state, 16000, 1);
    Check({state, webrtc::Speex_Decode, webrtc::Speex_DecodedSamples}, payload.data(), length);
    webrtc::Speex_FreeDec(state);
    break;
  }
  }
  return 0;
}
