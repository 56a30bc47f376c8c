// Speex payloads from the network: any bytes, counted and decoded frame by frame at each of the
// three rates, must give exactly the counted samples or -1, never more than the bound, and never
// read or write outside the buffers.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/codecs/decoder_functions.h"
#include "audio/codecs/speex_interface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 1501)
    return 0;
  static const int32_t kRates[] = {8000, 16000, 32000};
  const int32_t rate = kRates[data[0] % 3];
  webrtc::SpeexInst *decoder = nullptr;
  if (webrtc::Speex_CreateDec(&decoder, rate, data[0] & 4 ? 1 : 0) != 0)
    abort();
  const std::vector<uint8_t> payload(data + 1, data + size);
  const int16_t length = static_cast<int16_t>(payload.size());
  const int16_t expected = webrtc::Speex_DecodedSamples(decoder, payload.data(), length);
  // Exactly the room the count promised: a decode writing more is caught by the sanitizer.
  std::vector<int16_t> samples(expected > 0 ? expected : 1);
  int16_t speech_type = 0;
  const int16_t decoded =
      webrtc::Speex_Decode(decoder, payload.data(), length, samples.data(), &speech_type);
  if (decoded != -1 && decoded != expected)
    abort();
  if (decoded > webrtc::kMaxDecodedSamples)
    abort();
  webrtc::Speex_FreeDec(decoder);
  return 0;
}
