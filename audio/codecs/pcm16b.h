// L16: 16-bit samples in network byte order, as RTP carries them; stateless, any thread.
#ifndef AUDIO_CODECS_PCM16B_H_
#define AUDIO_CODECS_PCM16B_H_

#include <cstdint>

namespace webrtc {

// Writes 2 * count bytes, high byte first, and returns 2 * count; -1 for a negative count or
// one whose byte count does not fit the result.
int16_t Pcm16b_Encode(const int16_t *samples, int16_t count, uint8_t *payload);
// Decoder entry (the instance is ignored): length / 2 samples (an odd last byte is ignored),
// speech type 1; -1 for a negative length.
int16_t Pcm16b_Decode(void *instance, const uint8_t *payload, int16_t length, int16_t *samples,
                      int16_t *speech_type);
int16_t Pcm16b_DecodedSamples(void *instance, const uint8_t *payload, int16_t length);

} // namespace webrtc

#endif // AUDIO_CODECS_PCM16B_H_
