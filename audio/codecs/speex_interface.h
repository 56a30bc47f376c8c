// Speex over libspeex in the shape of the system's own codecs: a library state bound to its bit
// buffer. A packet holds every frame encoded since the last Speex_GetBitstream (RFC 5574), and
// the decoder decodes every frame of a payload. One instance, one thread.
#ifndef AUDIO_CODECS_SPEEX_INTERFACE_H_
#define AUDIO_CODECS_SPEEX_INTERFACE_H_

#include <cstdint>

namespace webrtc {

struct SpeexInst;

// The largest packet Speex_GetBitstream writes.
constexpr int kSpeexMaxPacketBytes = 320;

// `rate` 8000 (narrow band), 16000 (wide band) or 32000 (ultra-wide band), else -1. The decoder
// gets perceptual enhancement on or off. 0, or -1 with null.
int16_t Speex_CreateEnc(SpeexInst **instance, int32_t rate);
int16_t Speex_CreateDec(SpeexInst **instance, int32_t rate, int32_t enhancement);
// 0, or -1 for null.
int16_t Speex_FreeEnc(SpeexInst *instance);
int16_t Speex_FreeDec(SpeexInst *instance);

// Variable bit rate, complexity and voice activity detection as given, high-pass on, quality
// 10; an empty packet. 0, or -1 for null.
int16_t Speex_EncoderInit(SpeexInst *instance, int32_t vbr, int32_t complexity, int32_t vad);
// Appends one frame (frame size samples) to the packet, coded at `bits_per_second` (the
// library's bit rate; its sampling rate stays the instance's). 1: the frame is to be sent,
// 0: not needed, negative: error, or -1 when the frame might not fit the packet's 320 bytes.
int16_t Speex_Encode(SpeexInst *instance, const int16_t *samples, int32_t bits_per_second);
// Writes the packet (at most 320 bytes) and starts an empty one; the byte count, -1 for null.
int16_t Speex_GetBitstream(SpeexInst *instance, uint8_t *payload);

// Decoder entry: every frame of the payload (frames * frame size samples, speech type 1); -1
// for a library error or a payload of more than kMaxDecodedSamples samples.
int16_t Speex_Decode(void *instance, const uint8_t *payload, int16_t length, int16_t *samples,
                     int16_t *speech_type);
// Conceal entry: `frames` concealed frames one after another (at most kMaxConcealedSamples);
// the number of samples.
int16_t Speex_DecodePlc(void *instance, int16_t *samples, int16_t frames);
// Init entry: high-pass on, empty bit buffer; 0, or -1 for null.
int16_t Speex_DecoderInit(void *instance);
// frames * frame size for the payload, as Speex_Decode will write it; -1 when it would refuse.
int16_t Speex_DecodedSamples(void *instance, const uint8_t *payload, int16_t length);

} // namespace webrtc

#endif // AUDIO_CODECS_SPEEX_INTERFACE_H_
