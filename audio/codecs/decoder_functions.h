// The entry shapes through which the decoding side calls every decoder of this folder, and the
// query that tells it, before decoding, how many samples a payload will produce. Each entry runs
// on the thread that owns the instance (the decoding side's); none keeps a lock.
#ifndef AUDIO_CODECS_DECODER_FUNCTIONS_H_
#define AUDIO_CODECS_DECODER_FUNCTIONS_H_

#include <cstdint>

namespace webrtc {

// Decodes one payload (`length` bytes) into `samples`; sets *speech_type (1 speech, 0 or 2 as
// the codec reports it) and returns the number of samples written, or -1. The decode entries
// take no room argument: the decoding side asks the codec's DecodedSamples query first.
using AudioDecodeFunction = int16_t (*)(void *instance, const uint8_t *payload, int16_t length,
                                        int16_t *samples, int16_t *speech_type);
// Conceals `frames` lost frames; the number of samples written (0: none), or -1. No conceal
// entry writes more than kMaxConcealedSamples.
using AudioConcealFunction = int16_t (*)(void *instance, int16_t *samples, int16_t frames);
// Returns the decoder to its fresh state; 0 or -1.
using AudioDecoderInitFunction = int16_t (*)(void *instance);
// The number of samples the decode entry writes for this payload, or -1 when it would refuse
// it. Reads the payload only; changes nothing.
using AudioDecodedSamplesFunction = int16_t (*)(void *instance, const uint8_t *payload,
                                                int16_t length);

// The most samples an Opus packet may decode to (120 ms at 48000 Hz), and the bound the other
// frame-based decoders keep to for one payload or one conceal call.
constexpr int16_t kMaxDecodedSamples = 5760;
constexpr int16_t kMaxConcealedSamples = kMaxDecodedSamples;

} // namespace webrtc

#endif // AUDIO_CODECS_DECODER_FUNCTIONS_H_
