/*
 * Wraps one libspeex encoder or decoder state and its bit buffer in a SpeexInst, whose flag lets
 * the entries refuse an instance of the other kind. Speex_Encode piles frames up in the buffer
 * until Speex_GetBitstream writes them out and empties it. Decoding first has SpeexFrameCount walk
 * the frame headers, so a malformed or oversized payload is refused before the library state is
 * touched, and then decodes that many frames. The caller owns an instance until the matching free
 * call.
 */
#include "audio/codecs/speex_interface.h"

#include <speex/speex.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "audio/codecs/decoder_functions.h"
#include "audio/codecs/speex_frames.h"

namespace webrtc {

struct SpeexInst {
  void *state;
  SpeexBits bits;
  bool encoder;
  int32_t rate;
  int32_t frame_size;
  // Encoder only: the most bytes one frame takes at the mode's highest quality.
  int32_t max_frame_bytes;
};

namespace {

constexpr int kHighestQuality = 10;

const SpeexMode *ModeFor(int32_t rate) {
  switch (rate) {
  case 8000:
    return speex_lib_get_mode(SPEEX_MODEID_NB);
  case 16000:
    return speex_lib_get_mode(SPEEX_MODEID_WB);
  case 32000:
    return speex_lib_get_mode(SPEEX_MODEID_UWB);
  default:
    return nullptr;
  }
}

// libspeex takes the argument through a pointer, so the value gets a local copy. This suits set
// requests only: what a get request writes back is lost with the copy.
int EncoderControl(SpeexInst &inst, int request, int32_t value) {
  spx_int32_t argument = value;
  return speex_encoder_ctl(inst.state, request, &argument);
}

// Leaves the encoder at quality 10, which Speex_EncoderInit sets again. Example: 24600 bit/s with
// 160 samples at 8000 Hz is 492 bits, (492 + 7) / 8 = 62 bytes, and 63 with the alignment byte.
int32_t HighestFrameBytes(SpeexInst &inst) {
  EncoderControl(inst, SPEEX_SET_QUALITY, kHighestQuality);
  spx_int32_t bits_per_second = 0;
  speex_encoder_ctl(inst.state, SPEEX_GET_BITRATE, &bits_per_second);
  // The frame's bits, rounded up, and a byte for the bit alignment of a following frame.
  return static_cast<int32_t>((int64_t{bits_per_second} * inst.frame_size / inst.rate + 7) / 8 + 1);
}

SpeexInst *Create(int32_t rate, bool encoder) {
  const SpeexMode *mode = ModeFor(rate);
  if (mode == nullptr) {
    return nullptr;
  }
  auto *inst = new (std::nothrow) SpeexInst();
  if (inst == nullptr) {
    return nullptr;
  }
  inst->encoder = encoder;
  inst->rate = rate;
  inst->state = encoder ? speex_encoder_init(mode) : speex_decoder_init(mode);
  if (inst->state == nullptr) {
    delete inst;
    return nullptr;
  }
  spx_int32_t frame_size = 0;
  if (encoder) {
    speex_encoder_ctl(inst->state, SPEEX_GET_FRAME_SIZE, &frame_size);
  } else {
    speex_decoder_ctl(inst->state, SPEEX_GET_FRAME_SIZE, &frame_size);
  }
  inst->frame_size = frame_size;
  speex_bits_init(&inst->bits);
  // Needs the state, rate and frame size set above. A decoder keeps the 0 from the
  // value-initialisation.
  if (encoder) {
    inst->max_frame_bytes = HighestFrameBytes(*inst);
  }
  return inst;
}

// The two kinds of state have different destroy functions, so an instance of the wrong kind is
// refused with nothing freed, and the caller still owns it.
int16_t Free(SpeexInst *inst, bool encoder) {
  if (inst == nullptr || inst->encoder != encoder) {
    return -1;
  }
  if (encoder) {
    speex_encoder_destroy(inst->state);
  } else {
    speex_decoder_destroy(inst->state);
  }
  speex_bits_destroy(&inst->bits);
  delete inst;
  return 0;
}

// The cast cannot check the pointer's type: it must be null or come from one of the create calls,
// and only a decoder passes.
SpeexInst *Decoder(void *instance) {
  auto *inst = static_cast<SpeexInst *>(instance);
  return inst != nullptr && !inst->encoder ? inst : nullptr;
}

} // namespace

int16_t Speex_CreateEnc(SpeexInst **instance, int32_t rate) {
  if (instance == nullptr) {
    return -1;
  }
  *instance = Create(rate, true);
  return *instance != nullptr ? 0 : -1;
}

int16_t Speex_CreateDec(SpeexInst **instance, int32_t rate, int32_t enhancement) {
  if (instance == nullptr) {
    return -1;
  }
  *instance = Create(rate, false);
  if (*instance == nullptr) {
    return -1;
  }
  spx_int32_t enhance = enhancement;
  speex_decoder_ctl((*instance)->state, SPEEX_SET_ENH, &enhance);
  return 0;
}

int16_t Speex_FreeEnc(SpeexInst *instance) { return Free(instance, true); }

int16_t Speex_FreeDec(SpeexInst *instance) { return Free(instance, false); }

int16_t Speex_EncoderInit(SpeexInst *instance, int32_t vbr, int32_t complexity, int32_t vad) {
  if (instance == nullptr || !instance->encoder) {
    return -1;
  }
  EncoderControl(*instance, SPEEX_SET_VBR, vbr);
  EncoderControl(*instance, SPEEX_SET_COMPLEXITY, complexity);
  EncoderControl(*instance, SPEEX_SET_VAD, vad);
  EncoderControl(*instance, SPEEX_SET_HIGHPASS, 1);
  EncoderControl(*instance, SPEEX_SET_QUALITY, kHighestQuality);
  speex_bits_reset(&instance->bits);
  return 0;
}

int16_t Speex_Encode(SpeexInst *instance, const int16_t *samples, int32_t bits_per_second) {
  if (instance == nullptr || !instance->encoder || samples == nullptr) {
    return -1;
  }
  // Checked before encoding, so a refused frame leaves both the encoder state and the packet as
  // they were. With max_frame_bytes at 63, a frame is taken at 257 buffered bytes and refused at
  // 258.
  if (speex_bits_nbytes(&instance->bits) + instance->max_frame_bytes > kSpeexMaxPacketBytes) {
    return -1;
  }
  // The library works out bit rates from the sampling rate, so this goes before the bit rate.
  EncoderControl(*instance, SPEEX_SET_SAMPLING_RATE, instance->rate);
  // Zero or a negative value keeps the setting in force, quality 10 after Speex_EncoderInit.
  // Otherwise the library picks the highest quality whose rate does not exceed the request.
  if (bits_per_second > 0) {
    EncoderControl(*instance, SPEEX_SET_BITRATE, bits_per_second);
  }
  // The library takes its input through a non-const pointer.
  spx_int16_t frame[640];
  std::copy(samples, samples + instance->frame_size, frame);
  return static_cast<int16_t>(speex_encode_int(instance->state, frame, &instance->bits));
}

int16_t Speex_GetBitstream(SpeexInst *instance, uint8_t *payload) {
  if (instance == nullptr || !instance->encoder || payload == nullptr) {
    return -1;
  }
  // A packet of several frames ends with the terminator so that a decoder stops after the last.
  if (speex_bits_nbytes(&instance->bits) > 0) {
    speex_bits_insert_terminator(&instance->bits);
  }
  const int bytes =
      speex_bits_write(&instance->bits, reinterpret_cast<char *>(payload), kSpeexMaxPacketBytes);
  // Only the bits are emptied; the encoder state runs on, so the next packet continues the same
  // stream.
  speex_bits_reset(&instance->bits);
  return static_cast<int16_t>(bytes);
}

int16_t Speex_Decode(void *instance, const uint8_t *payload, int16_t length, int16_t *samples,
                     int16_t *speech_type) {
  SpeexInst *inst = Decoder(instance);
  if (inst == nullptr || samples == nullptr || speech_type == nullptr) {
    return -1;
  }
  const int16_t total = Speex_DecodedSamples(inst, payload, length);
  if (total < 0) {
    return -1;
  }
  *speech_type = 1;
  const int frames = total / inst->frame_size;
  // A payload without frames, such as an empty one with a null pointer, ends here and never
  // reaches the library.
  if (frames == 0) {
    return 0;
  }
  speex_bits_read_from(&inst->bits, reinterpret_cast<const char *>(payload), length);
  // A library error part way returns -1 with the earlier frames already written to `samples`.
  for (int i = 0; i < frames; ++i) {
    if (speex_decode_int(inst->state, &inst->bits, samples + i * inst->frame_size) != 0) {
      return -1;
    }
  }
  return total;
}

int16_t Speex_DecodePlc(void *instance, int16_t *samples, int16_t frames) {
  SpeexInst *inst = Decoder(instance);
  if (inst == nullptr || samples == nullptr) {
    return -1;
  }
  // A negative count becomes 0, and the upper bound keeps the output within kMaxConcealedSamples.
  const int count = std::clamp<int>(frames, 0, kMaxConcealedSamples / inst->frame_size);
  for (int i = 0; i < count; ++i) {
    // A null bit buffer tells the library that the frame was lost, and it extends the signal from
    // its own state.
    speex_decode_int(inst->state, nullptr, samples + i * inst->frame_size);
  }
  return static_cast<int16_t>(count * inst->frame_size);
}

int16_t Speex_DecoderInit(void *instance) {
  SpeexInst *inst = Decoder(instance);
  if (inst == nullptr) {
    return -1;
  }
  spx_int32_t high_pass = 1;
  speex_decoder_ctl(inst->state, SPEEX_SET_HIGHPASS, &high_pass);
  speex_bits_reset(&inst->bits);
  return 0;
}

int16_t Speex_DecodedSamples(void *instance, const uint8_t *payload, int16_t length) {
  SpeexInst *inst = Decoder(instance);
  if (inst == nullptr) {
    return -1;
  }
  const int frames = SpeexFrameCount(payload, length);
  // Bounding the frame count before multiplying keeps the product within kMaxDecodedSamples.
  if (frames < 0 || frames > kMaxDecodedSamples / inst->frame_size) {
    return -1;
  }
  return static_cast<int16_t>(frames * inst->frame_size);
}

} // namespace webrtc
