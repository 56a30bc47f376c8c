// The iLBC codec (RFC 3951) behind the entry points the codec wrappers call: 20 ms frames of 160
// samples in 38 bytes (15.2 kbit/s) and 30 ms frames of 240 samples in 50 bytes (13.33 kbit/s),
// at 8000 Hz, frames as RFC 3952 carries them. The decoder runs with its enhancer and takes each
// frame by its length, whatever mode it was set to. One instance codes or decodes one stream on
// one thread.
#ifndef AUDIO_CODECS_ILBC_ILBC_INTERFACE_H_
#define AUDIO_CODECS_ILBC_ILBC_INTERFACE_H_

#include <cstdint>

namespace webrtc {

struct IlbcEncInst;
struct IlbcDecInst;

constexpr int kIlbc20MsFrameSamples = 160;
constexpr int kIlbc20MsFrameBytes = 38;
constexpr int kIlbc30MsFrameSamples = 240;
constexpr int kIlbc30MsFrameBytes = 50;

// A new instance (set to 30 ms frames), or null.
IlbcEncInst *Ilbc_CreateEnc();
IlbcDecInst *Ilbc_CreateDec();
// Null is ignored.
void Ilbc_FreeEnc(IlbcEncInst *instance);
void Ilbc_FreeDec(IlbcDecInst *instance);

// A fresh encoder for `frame_ms` (20 or 30) frames; 0, or -1 for another length or null.
int16_t Ilbc_EncoderInit(IlbcEncInst *instance, int16_t frame_ms);
// Codes `count` samples, a whole number of frames, and returns their bytes; -1 for null
// arguments or another count.
int16_t Ilbc_Encode(IlbcEncInst *instance, const int16_t *samples, int16_t count, uint8_t *payload);

// A fresh decoder for `frame_ms` (20 or 30) frames, enhancer on; 0, or -1 for another length or
// null.
int16_t Ilbc_DecoderInit(IlbcDecInst *instance, int16_t frame_ms);
// Init entry: a fresh decoder for 30 ms frames.
int16_t Ilbc_DecoderInit30Ms(void *instance);
// Decoder entry: a payload of whole 38-byte (20 ms) or else 50-byte (30 ms) frames, decoded in
// that mode; a decoder set to the other mode starts afresh in this one. Returns the samples
// written, speech type 1; -1 for null arguments or another length. A frame marked empty (its
// last bit set) or naming no valid start state is concealed.
int16_t Ilbc_Decode(void *instance, const uint8_t *payload, int16_t length, int16_t *samples,
                    int16_t *speech_type);
// Conceal entry for a decoding side that conceals losses itself: forgets the enhancer's history
// and writes nothing; 0, or -1 for null.
int16_t Ilbc_NoteLoss(void *instance, int16_t *samples, int16_t frames);
// The samples Ilbc_Decode writes for this payload, or -1 when it would refuse it.
int16_t Ilbc_DecodedSamples(void *instance, const uint8_t *payload, int16_t length);

} // namespace webrtc

#endif // AUDIO_CODECS_ILBC_ILBC_INTERFACE_H_
