// ITU-T G.729 Annex A over libbcg729: 10 ms frames of 80 samples at 8000 Hz, each packed into
// the 10 bytes of RFC 3551 (voice activity detection off). One instance codes or decodes one
// stream on one thread.
#ifndef AUDIO_CODECS_G729_H_
#define AUDIO_CODECS_G729_H_

#include <cstdint>

namespace webrtc {

struct G729EncInst;
struct G729DecInst;

constexpr int kG729FrameSamples = 80;
constexpr int kG729FrameBytes = 10;

// A new instance with a fresh channel, or null.
G729EncInst *G729_CreateEnc();
G729DecInst *G729_CreateDec();
// Release the instance and its channel; null is ignored.
void G729_FreeEnc(G729EncInst *instance);
void G729_FreeDec(G729DecInst *instance);
// Fresh channel state; 0, or -1 for null or when the library cannot make a channel. The
// decoder's is also its init entry.
int16_t G729_EncoderInit(G729EncInst *instance);
int16_t G729_DecoderInit(void *instance);
// Codes floor(count / 80) frames (the rest of the samples is ignored) and returns 10 bytes a
// frame; -1 for a null instance or fewer than 80 samples.
int16_t G729_Encode(G729EncInst *instance, const int16_t *samples, int16_t count, uint8_t *frames);
// Decoder entry: decodes the first 10-byte frame of the payload (the decoding side splits
// longer payloads), 80 samples, speech type 1; -1 for a null instance or a payload shorter
// than one frame.
int16_t G729_Decode(void *instance, const uint8_t *frame, int16_t length, int16_t *samples,
                    int16_t *speech_type);
// Conceal entry: one concealed frame (80 samples) whatever `frames` says; -1 for null.
int16_t G729_DecodePlc(void *instance, int16_t *samples, int16_t frames);
// 80 for a payload holding a whole frame, else -1.
int16_t G729_DecodedSamples(void *instance, const uint8_t *frame, int16_t length);

} // namespace webrtc

#endif // AUDIO_CODECS_G729_H_
