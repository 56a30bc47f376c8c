/*
 * Wraps the encoder and decoder classes in plain functions that check their arguments, split a
 * buffer into whole frames and report failure as -1. An encoder works in the mode it was set to,
 * while the decoding side derives the mode from the payload length. Decoding and the sample count
 * query share that derivation, so they accept the same lengths. An instance keeps its history
 * between calls until it is set up again or a payload brings another mode.
 */
#include "audio/codecs/ilbc/ilbc_interface.h"

#include <initializer_list>
#include <new>

#include "audio/codecs/decoder_functions.h"
#include "audio/codecs/ilbc/ilbc_decoder.h"
#include "audio/codecs/ilbc/ilbc_encoder.h"

namespace webrtc {

// Callers see only a declared name; defining it here keeps the encoder's layout out of the
// interface.
struct IlbcEncInst {
  ilbc::IlbcEncoder encoder;
};

struct IlbcDecInst {
  ilbc::IlbcDecoder decoder;
};

namespace {

constexpr int16_t kSpeech = 1;

const ilbc::FrameShape *ShapeOfMode(int16_t frame_ms) {
  if (frame_ms == ilbc::k20MsShape.frame_ms)
    return &ilbc::k20MsShape;
  if (frame_ms == ilbc::k30MsShape.frame_ms)
    return &ilbc::k30MsShape;
  return nullptr;
}

// The frame shape a payload of `length` bytes is made of (38 before 50), or null, and how many
// frames; no more than the decoding side's bound of samples.
const ilbc::FrameShape *ShapeOfPayload(int16_t length, int *frames) {
  for (const ilbc::FrameShape *shape : {&ilbc::k20MsShape, &ilbc::k30MsShape}) {
    // Zero and negative multiples would pass the remainder test, hence the explicit sign check. 76
    // bytes are 2 frames of 38, while 950, divisible by both sizes, is tried as 25 frames of 38
    // first. *frames is set only on success.
    if (length > 0 && length % shape->frame_bytes == 0 &&
        length / shape->frame_bytes * shape->frame_samples <= kMaxDecodedSamples) {
      *frames = length / shape->frame_bytes;
      return shape;
    }
  }
  return nullptr;
}

} // namespace

IlbcEncInst *Ilbc_CreateEnc() { return new (std::nothrow) IlbcEncInst; }

IlbcDecInst *Ilbc_CreateDec() { return new (std::nothrow) IlbcDecInst; }

void Ilbc_FreeEnc(IlbcEncInst *instance) { delete instance; }

void Ilbc_FreeDec(IlbcDecInst *instance) { delete instance; }

int16_t Ilbc_EncoderInit(IlbcEncInst *instance, int16_t frame_ms) {
  const ilbc::FrameShape *shape = ShapeOfMode(frame_ms);
  // Checked before anything is touched, so a refused length leaves the instance as it was.
  if (instance == nullptr || shape == nullptr)
    return -1;
  instance->encoder.Init(*shape);
  return 0;
}

int16_t Ilbc_Encode(IlbcEncInst *instance, const int16_t *samples, int16_t count,
                    uint8_t *payload) {
  if (instance == nullptr || samples == nullptr || payload == nullptr)
    return -1;
  const ilbc::FrameShape &shape = instance->encoder.shape();
  // A negative multiple such as -160 has remainder 0, so the sign needs its own test.
  if (count <= 0 || count % shape.frame_samples != 0)
    return -1;
  const int frames = count / shape.frame_samples;
  for (int frame = 0; frame < frames; ++frame)
    instance->encoder.Encode(samples + frame * shape.frame_samples,
                             payload + frame * shape.frame_bytes);
  // Fits the return type: the largest count, 32767, holds at most 204 short frames, which make
  // 7752 bytes.
  return static_cast<int16_t>(frames * shape.frame_bytes);
}

int16_t Ilbc_DecoderInit(IlbcDecInst *instance, int16_t frame_ms) {
  const ilbc::FrameShape *shape = ShapeOfMode(frame_ms);
  if (instance == nullptr || shape == nullptr)
    return -1;
  instance->decoder.Init(*shape);
  return 0;
}

int16_t Ilbc_DecoderInit30Ms(void *instance) {
  return Ilbc_DecoderInit(static_cast<IlbcDecInst *>(instance), ilbc::k30MsShape.frame_ms);
}

int16_t Ilbc_Decode(void *instance, const uint8_t *payload, int16_t length, int16_t *samples,
                    int16_t *speech_type) {
  int frames = 0;
  const ilbc::FrameShape *shape = ShapeOfPayload(length, &frames);
  if (instance == nullptr || payload == nullptr || samples == nullptr || shape == nullptr)
    return -1;
  ilbc::IlbcDecoder &decoder = static_cast<IlbcDecInst *>(instance)->decoder;
  // Init drops all history, so it runs only on a change of shape. Shapes are compared by address,
  // and the enhancer setting is carried over.
  if (&decoder.shape() != shape)
    decoder.Init(*shape, decoder.enhancing());
  for (int frame = 0; frame < frames; ++frame)
    decoder.Decode(payload + frame * shape->frame_bytes, samples + frame * shape->frame_samples);
  if (speech_type != nullptr)
    *speech_type = kSpeech;
  // Concealed frames count as well, since they fill their samples like decoded ones.
  return static_cast<int16_t>(frames * shape->frame_samples);
}

int16_t Ilbc_NoteLoss(void *instance, int16_t *, int16_t) {
  if (instance == nullptr)
    return -1;
  // LSFs, synthesis memory, saved filters and last lag all stay, so the next frame still continues
  // from them.
  static_cast<IlbcDecInst *>(instance)->decoder.ForgetEnhancerHistory();
  return 0;
}

int16_t Ilbc_DecodedSamples(void *instance, const uint8_t *payload, int16_t length) {
  int frames = 0;
  const ilbc::FrameShape *shape = ShapeOfPayload(length, &frames);
  // The instance is not otherwise used; null is refused so that the answer matches Ilbc_Decode.
  if (instance == nullptr || payload == nullptr || shape == nullptr)
    return -1;
  return static_cast<int16_t>(frames * shape->frame_samples);
}

} // namespace webrtc
