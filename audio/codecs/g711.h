// ITU-T G.711 A-law and mu-law, sample by sample, without state: safe on any thread.
// Negative samples are coded by their one's complement, as the stream's peers expect.
#ifndef AUDIO_CODECS_G711_H_
#define AUDIO_CODECS_G711_H_

#include <cstdint>

namespace webrtc {

// Write `count` code bytes and return `count`; a negative count returns -1 and writes nothing.
int16_t G711_EncodeA(const int16_t *samples, int16_t count, uint8_t *codes);
int16_t G711_EncodeU(const int16_t *samples, int16_t count, uint8_t *codes);

// Decoder entries (decoder_functions.h; the instance is ignored): `length` samples, speech type
// 1; a negative length returns -1.
int16_t G711_DecodeA(void *instance, const uint8_t *codes, int16_t length, int16_t *samples,
                     int16_t *speech_type);
int16_t G711_DecodeU(void *instance, const uint8_t *codes, int16_t length, int16_t *samples,
                     int16_t *speech_type);
// One sample per byte, for either law.
int16_t G711_DecodedSamples(void *instance, const uint8_t *codes, int16_t length);

} // namespace webrtc

#endif // AUDIO_CODECS_G711_H_
