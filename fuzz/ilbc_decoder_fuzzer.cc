// iLBC payloads from the network: after a byte choosing the decoder's initial mode, a run of
// payloads (two length bytes, then the bytes), each counted and decoded, with a loss noted
// between some of them. Every decode must give exactly the counted samples or -1, within the
// bound, and never read or write outside the buffers.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/codecs/decoder_functions.h"
#include "audio/codecs/ilbc/ilbc_interface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 4096)
    return 0;
  webrtc::IlbcDecInst *decoder = webrtc::Ilbc_CreateDec();
  if (decoder == nullptr || webrtc::Ilbc_DecoderInit(decoder, data[0] & 1 ? 30 : 20) != 0)
    abort();
  size_t at = 1;
  while (at + 2 <= size) {
    const size_t wanted = (size_t{data[at]} << 8 | data[at + 1]) % 1024;
    const bool note_loss = (data[at] & 0x80) != 0;
    at += 2;
    const size_t length = wanted < size - at ? wanted : size - at;
    const std::vector<uint8_t> payload(data + at, data + at + length);
    at += length;
    if (note_loss && webrtc::Ilbc_NoteLoss(decoder, nullptr, 1) != 0)
      abort();
    const auto bytes = static_cast<int16_t>(payload.size());
    const int16_t expected = webrtc::Ilbc_DecodedSamples(decoder, payload.data(), bytes);
    // Exactly the room the count promised: a decode writing more is caught by the sanitizer.
    std::vector<int16_t> samples(expected > 0 ? expected : 1);
    int16_t speech_type = 0;
    const int16_t decoded =
        webrtc::Ilbc_Decode(decoder, payload.data(), bytes, samples.data(), &speech_type);
    if (decoded != expected || decoded > webrtc::kMaxDecodedSamples)
      abort();
  }
  webrtc::Ilbc_FreeDec(decoder);
  return 0;
}
