// ITU-T G.722 at 64 kbit/s: 16000 Hz samples split into two sub-bands, coded with 6-bit
// (lower) and 2-bit (upper) ADPCM, one byte per pair of samples (upper code in bits 7-6).
// One instance codes one channel, or decodes one stream, on one thread.
#ifndef AUDIO_CODECS_G722_H_
#define AUDIO_CODECS_G722_H_

#include <cstdint>

namespace webrtc {

struct G722State;

// Stores a new, uninitialised instance in *instance; 0, or -1 with null.
int16_t G722_Create(G722State **instance);
// Null is ignored.
void G722_Free(G722State *instance);
// Fresh encoder or decoder state; 0, or -1 for null. Also the decoder's init entry.
int16_t G722_Init(void *instance);
// Codes `count` samples (an even count; a last odd sample is ignored) into count / 2 bytes;
// the number of bytes, or -1 for a null instance or a negative count.
int16_t G722_Encode(G722State *instance, const int16_t *samples, int16_t count, uint8_t *codes);
// Decoder entry: 2 * length samples, speech type 1; -1 for a null instance, a negative length
// or one whose sample count does not fit the result.
int16_t G722_Decode(void *instance, const uint8_t *codes, int16_t length, int16_t *samples,
                    int16_t *speech_type);
int16_t G722_DecodedSamples(void *instance, const uint8_t *codes, int16_t length);

} // namespace webrtc

#endif // AUDIO_CODECS_G722_H_
