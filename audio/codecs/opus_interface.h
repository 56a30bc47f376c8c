// Opus over libopus in the shape of the system's own codecs. The encoder's settings are fixed
// at creation; 32000 Hz callers are served by running the library at 48000 Hz behind our own
// 3/2 and 2/3 resamplers. The decoder reports comfort-noise packets (speech type 2) and
// conceals at most eight frames after the last packet. One instance, one thread.
#ifndef AUDIO_CODECS_OPUS_INTERFACE_H_
#define AUDIO_CODECS_OPUS_INTERFACE_H_

#include <cstdint>

namespace webrtc {

struct OpusInst;

enum OpusApplicationKind { kOpusSpeech = 0, kOpusAudio = 1 };

// Store a new encoder (decoder) for `rate` Hz (8000, 12000, 16000, 24000, 32000 or 48000) and
// one or two channels (one at 32000 Hz, whose resampler keeps one history) in *instance; 0,
// or -1 with nothing left allocated.
int16_t Opus_EncoderCreate(OpusInst **instance, int32_t rate, int32_t channels,
                           int32_t application);
int16_t Opus_DecoderCreate(OpusInst **instance, int32_t rate, int32_t channels);
// 0, or -1 for null.
int16_t Opus_Free(OpusInst *instance);

// Codes `count` samples per channel (at most 2880) into at most `max_bytes` bytes; the byte
// count, or -1.
int16_t Opus_Encode(OpusInst *instance, const int16_t *samples, int16_t count, int16_t max_bytes,
                    uint8_t *payload);
// The library's result (0 on success), -1 for null.
int16_t Opus_SetBitRate(OpusInst *instance, int32_t bits_per_second);
int16_t Opus_SetComplexity(OpusInst *instance, int32_t complexity);
int16_t Opus_SetPacketLossRate(OpusInst *instance, int32_t percent);

// Decoder entry. Length 0 is a lost packet (one frame of concealment, speech type 2 while in
// comfort-noise mode, else 0); a one-byte packet reports speech type 2, longer ones 0. The
// number of samples per channel at the caller's rate, or -1.
int16_t Opus_Decode(void *instance, const uint8_t *payload, int16_t length, int16_t *samples,
                    int16_t *speech_type);
// Conceal entry: nothing (0) after a CELT-only packet or beyond eight concealed frames.
int16_t Opus_DecodePlc(void *instance, int16_t *samples, int16_t frames);
// Init entry: the library's reset; 0 or -1.
int16_t Opus_DecoderInit(void *instance);
// What Opus_Decode writes for this payload: the packet's samples at the caller's rate (length 0:
// what its concealment writes); -1 for a malformed packet or one above 5760 samples at 48 kHz.
int16_t Opus_DecodedSamples(void *instance, const uint8_t *payload, int16_t length);

} // namespace webrtc

#endif // AUDIO_CODECS_OPUS_INTERFACE_H_
