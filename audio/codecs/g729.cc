/*
 * Puts libbcg729 behind the codec entry points: an instance owns one library channel, and the
 * calls check their arguments before running frames through it. Normal decoding and concealment
 * meet in DecodeFrame and advance the same channel, so received and lost frames must be passed in
 * stream order. A failed init leaves the instance with a null channel, for which encoding and
 * decoding return -1.
 */
#include "audio/codecs/g729.h"

extern "C" {
#include <bcg729/decoder.h>
#include <bcg729/encoder.h>
}

#include <new>

namespace webrtc {

// The library keeps a channel per stream and has no reset: init re-creates the channel.
struct G729EncInst {
  // Owned. Null only after G729_EncoderInit failed to make a new channel.
  bcg729EncoderChannelContextStruct *channel;
};

struct G729DecInst {
  bcg729DecoderChannelContextStruct *channel;
};

namespace {

// With detection on, the library may emit frames shorter than 10 bytes, which G729_Encode treats
// as failure.
constexpr uint8_t kVadOff = 0;

G729DecInst *Decoder(void *instance) { return static_cast<G729DecInst *>(instance); }

int16_t DecodeFrame(G729DecInst *inst, const uint8_t *frame, bool erased, int16_t *samples) {
  if (inst == nullptr || inst->channel == nullptr || samples == nullptr) {
    return -1;
  }
  // The two zeros say that the frame is neither a silence descriptor nor an RFC 3389 payload.
  bcg729Decoder(inst->channel, frame, kG729FrameBytes, erased ? 1 : 0, 0, 0, samples);
  return kG729FrameSamples;
}

} // namespace

G729EncInst *G729_CreateEnc() {
  auto *inst = new (std::nothrow) G729EncInst{initBcg729EncoderChannel(kVadOff)};
  // An instance without a channel is deleted here, so callers get either a usable one or null.
  if (inst != nullptr && inst->channel == nullptr) {
    delete inst;
    return nullptr;
  }
  return inst;
}

G729DecInst *G729_CreateDec() {
  auto *inst = new (std::nothrow) G729DecInst{initBcg729DecoderChannel()};
  if (inst != nullptr && inst->channel == nullptr) {
    delete inst;
    return nullptr;
  }
  return inst;
}

void G729_FreeEnc(G729EncInst *instance) {
  if (instance != nullptr) {
    closeBcg729EncoderChannel(instance->channel);
    delete instance;
  }
}

void G729_FreeDec(G729DecInst *instance) {
  if (instance != nullptr) {
    closeBcg729DecoderChannel(instance->channel);
    delete instance;
  }
}

int16_t G729_EncoderInit(G729EncInst *instance) {
  if (instance == nullptr) {
    return -1;
  }
  closeBcg729EncoderChannel(instance->channel);
  // The result is stored even when null, so the closed channel is not left dangling.
  instance->channel = initBcg729EncoderChannel(kVadOff);
  return instance->channel != nullptr ? 0 : -1;
}

int16_t G729_DecoderInit(void *instance) {
  G729DecInst *inst = Decoder(instance);
  if (inst == nullptr) {
    return -1;
  }
  closeBcg729DecoderChannel(inst->channel);
  inst->channel = initBcg729DecoderChannel();
  return inst->channel != nullptr ? 0 : -1;
}

int16_t G729_Encode(G729EncInst *instance, const int16_t *samples, int16_t count, uint8_t *frames) {
  if (instance == nullptr || instance->channel == nullptr || samples == nullptr ||
      frames == nullptr || count < kG729FrameSamples) {
    return -1;
  }
  // Rounds down: 200 samples make 2 frames. The largest count, 32767, makes 409 frames or 4090
  // bytes, which fits the result.
  const int frame_count = count / kG729FrameSamples;
  for (int i = 0; i < frame_count; ++i) {
    uint8_t length = 0;
    bcg729Encoder(instance->channel, samples + i * kG729FrameSamples, frames + i * kG729FrameBytes,
                  &length);
    // A failure here returns -1 although earlier frames are already written and the channel has
    // moved on.
    if (length != kG729FrameBytes) {
      return -1;
    }
  }
  return static_cast<int16_t>(frame_count * kG729FrameBytes);
}

int16_t G729_Decode(void *instance, const uint8_t *frame, int16_t length, int16_t *samples,
                    int16_t *speech_type) {
  // G729_DecodedSamples checks the instance and the minimum length; a null channel or null samples
  // is caught later, in DecodeFrame.
  if (speech_type == nullptr || frame == nullptr ||
      G729_DecodedSamples(instance, frame, length) < 0) {
    return -1;
  }
  *speech_type = 1;
  return DecodeFrame(Decoder(instance), frame, false, samples);
}

int16_t G729_DecodePlc(void *instance, int16_t *samples, int16_t) {
  // The erased flag makes the library extrapolate from earlier frames; this buffer only backs the
  // pointer and length passed with it.
  static const uint8_t kErasedFrame[kG729FrameBytes] = {0};
  return DecodeFrame(Decoder(instance), kErasedFrame, true, samples);
}

int16_t G729_DecodedSamples(void *instance, const uint8_t *, int16_t length) {
  if (instance == nullptr || length < kG729FrameBytes) {
    return -1;
  }
  return kG729FrameSamples;
}

} // namespace webrtc
