/*
 * Wraps libopus encoders and decoders in one record type and adds a 32000 Hz mode by resampling
 * around a 48000 Hz library instance. Encoding resamples first and then codes; decoding goes
 * through a local buffer at the library rate, which Deliver copies or resamples to the caller.
 * Each successfully decoded packet refreshes the loss state (frame size, mode, comfort noise,
 * concealment count), and that state decides what later lost packets produce. Opus_DecodedSamples
 * applies the same rules without changing the state.
 */
#include "audio/codecs/opus_interface.h"

#include <opus/opus.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "audio/codecs/decoder_functions.h"
#include "audio/codecs/opus_resampler.h"

namespace webrtc {

// A record serves one role: either encoder or decoder is set and the other stays null. The entry
// points test the pointer they need, so a record of the wrong role is refused with -1.
struct OpusInst {
  OpusResamplerState resampler;
  int32_t user_rate;
  int32_t library_rate;
  OpusEncoder *encoder;
  OpusDecoder *decoder;
  // Decoder only: samples per channel (library rate) of the last decode.
  int32_t last_frame_size;
  int32_t channels;
  // Decoder only: set by a one-byte (comfort-noise) packet until the next longer one.
  int32_t comfort_noise;
  // Decoder only: concealments since the last decoded packet; starts beyond the limit so that
  // nothing is concealed before the first packet.
  int32_t concealed;
  // Decoder only: the last decoded packet was coded in the CELT-only mode, which the library
  // does not conceal in a way worth playing.
  bool last_celt_only;
};

namespace {

// Samples per channel: 60 ms at 48000 Hz.
constexpr int kMaxEncodeSamples = 2880;
constexpr int kMaxConcealments = 8;

bool Resampling(const OpusInst &inst) { return inst.user_rate != inst.library_rate; }

bool ValidRate(int32_t rate) {
  return rate == 8000 || rate == 12000 || rate == 16000 || rate == 24000 || rate == 32000 ||
         rate == 48000;
}

// The 32000 Hz mode shares one resampler history, so it carries one channel.
bool ValidSetup(int32_t rate, int32_t channels) {
  return ValidRate(rate) && (channels == 1 || (channels == 2 && rate != 32000));
}

OpusInst *NewRecord(int32_t rate, int32_t channels) {
  auto *inst = new (std::nothrow) OpusInst();
  if (inst != nullptr) {
    inst->user_rate = rate;
    // libopus has no 32000 Hz mode, so this is the one rate where the two rates differ and the
    // resampler runs.
    inst->library_rate = rate == 32000 ? 48000 : rate;
    inst->channels = channels;
    // A placeholder of 20 ms at 48000 Hz. It is not used for concealment before a packet has
    // replaced it, because concealed starts at the limit.
    inst->last_frame_size = 960;
    inst->concealed = kMaxConcealments;
  }
  return inst;
}

bool ConfigureEncoder(OpusEncoder *encoder) {
  // Every setting is attempted in order before the results are checked, and one refusal fails the
  // creation. Forcing one channel makes the library code mono even from two-channel input. With
  // DTX on, silence can come out as very short packets. Bit rate, complexity and loss percentage
  // are starting values that the setters below can change.
  const int results[] = {
      opus_encoder_ctl(encoder, OPUS_SET_APPLICATION(OPUS_APPLICATION_VOIP)),
      opus_encoder_ctl(encoder, OPUS_SET_FORCE_CHANNELS(1)),
      opus_encoder_ctl(encoder, OPUS_SET_SIGNAL(OPUS_AUTO)),
      opus_encoder_ctl(encoder, OPUS_SET_PREDICTION_DISABLED(0)),
      opus_encoder_ctl(encoder, OPUS_SET_INBAND_FEC(0)),
      opus_encoder_ctl(encoder, OPUS_SET_PACKET_LOSS_PERC(0)),
      opus_encoder_ctl(encoder, OPUS_SET_DTX(1)),
      opus_encoder_ctl(encoder, OPUS_SET_VBR(1)),
      opus_encoder_ctl(encoder, OPUS_SET_VBR_CONSTRAINT(0)),
      opus_encoder_ctl(encoder, OPUS_SET_COMPLEXITY(10)),
      opus_encoder_ctl(encoder, OPUS_SET_BITRATE(32000)),
      opus_encoder_ctl(encoder, OPUS_SET_BANDWIDTH(OPUS_AUTO)),
      opus_encoder_ctl(encoder, OPUS_SET_MAX_BANDWIDTH(OPUS_BANDWIDTH_FULLBAND)),
  };
  return std::all_of(std::begin(results), std::end(results),
                     [](int result) { return result == OPUS_OK; });
}

// Library-rate samples per channel converted to the caller's rate.
int32_t ToUserRate(const OpusInst &inst, int32_t samples) {
  // Multiplying first keeps the result exact for multiples of 3: 960 samples become 640.
  return Resampling(inst) ? samples * 2 / 3 : samples;
}

// Hands `samples` per channel of library output to the caller, resampling in the 32000 Hz mode.
int16_t Deliver(OpusInst &inst, const int16_t *decoded, int samples, int16_t *out) {
  if (Resampling(inst)) {
    OpusResampler_Down(&inst.resampler, decoded, samples, out);
  } else {
    // Two-channel samples are interleaved, so the size counts both channels while the return value
    // is per channel.
    std::memcpy(out, decoded, sizeof(int16_t) * samples * inst.channels);
  }
  return static_cast<int16_t>(ToUserRate(inst, samples));
}

// The samples per channel one concealment call would produce at the library rate.
int32_t ConcealedSamples(const OpusInst &inst, int16_t frames) {
  // A result of 0 means that nothing is to be concealed; Opus_DecodePlc then returns before it
  // reaches the library.
  if (inst.last_celt_only || inst.concealed >= kMaxConcealments || frames <= 0) {
    return 0;
  }
  // The cap keeps a large frame count within the decode buffer of Opus_DecodePlc.
  return std::min(inst.last_frame_size * frames, int32_t{kMaxDecodedSamples});
}

// The top five bits of an Opus packet's first byte give its configuration, and 16 to 31 are the
// CELT-only ones: 0x80 gives 16 and counts, 0x08 gives 1 and does not.
bool CeltOnly(uint8_t toc) { return (toc >> 3) >= 16; }

} // namespace

int16_t Opus_EncoderCreate(OpusInst **instance, int32_t rate, int32_t channels,
                           int32_t application) {
  if (instance == nullptr || !ValidSetup(rate, channels) ||
      (application != kOpusSpeech && application != kOpusAudio)) {
    return -1;
  }
  OpusInst *inst = NewRecord(rate, channels);
  if (inst == nullptr) {
    return -1;
  }
  int error = OPUS_OK;
  inst->encoder = opus_encoder_create(
      inst->library_rate, channels,
      application == kOpusSpeech ? OPUS_APPLICATION_VOIP : OPUS_APPLICATION_AUDIO, &error);
  // *instance is written only after every step has worked, so a failed creation leaves the
  // caller's pointer as it was.
  if (inst->encoder == nullptr || error != OPUS_OK || !ConfigureEncoder(inst->encoder)) {
    Opus_Free(inst);
    return -1;
  }
  *instance = inst;
  return 0;
}

int16_t Opus_DecoderCreate(OpusInst **instance, int32_t rate, int32_t channels) {
  if (instance == nullptr || !ValidSetup(rate, channels)) {
    return -1;
  }
  OpusInst *inst = NewRecord(rate, channels);
  if (inst == nullptr) {
    return -1;
  }
  int error = OPUS_OK;
  inst->decoder = opus_decoder_create(inst->library_rate, channels, &error);
  if (inst->decoder == nullptr || error != OPUS_OK) {
    Opus_Free(inst);
    return -1;
  }
  *instance = inst;
  return 0;
}

int16_t Opus_Free(OpusInst *instance) {
  if (instance == nullptr) {
    return -1;
  }
  // At least one of the two pointers is null here, and both are when the library could not create
  // its object.
  opus_encoder_destroy(instance->encoder);
  opus_decoder_destroy(instance->decoder);
  delete instance;
  return 0;
}

int16_t Opus_Encode(OpusInst *instance, const int16_t *samples, int16_t count, int16_t max_bytes,
                    uint8_t *payload) {
  if (instance == nullptr || instance->encoder == nullptr || samples == nullptr ||
      payload == nullptr || count < 0 || count > kMaxEncodeSamples || max_bytes < 0) {
    return -1;
  }
  const int16_t *input = samples;
  int frame = count;
  // Holds the largest input after 3/2 upsampling: 2880 samples become 4320.
  int16_t resampled[3 * (kMaxEncodeSamples / 2)];
  if (Resampling(*instance)) {
    // This advances the filter history even if the library then refuses the frame.
    OpusResampler_Up(&instance->resampler, samples, count, resampled);
    input = resampled;
    // The count is rounded up to a pair, matching the zero the resampler adds to an odd input: 640
    // gives 960 and 641 gives 963. The library accepts only its own frame durations, so other
    // sizes end as -1.
    frame = 3 * ((count + 1) / 2);
  }
  const opus_int32 bytes = opus_encode(instance->encoder, input, frame, payload, max_bytes);
  // max_bytes is 16 bits wide, so the byte count fits the return type.
  return bytes < 0 ? -1 : static_cast<int16_t>(bytes);
}

int16_t Opus_SetBitRate(OpusInst *instance, int32_t bits_per_second) {
  if (instance == nullptr || instance->encoder == nullptr) {
    return -1;
  }
  return static_cast<int16_t>(
      opus_encoder_ctl(instance->encoder, OPUS_SET_BITRATE(bits_per_second)));
}

int16_t Opus_SetComplexity(OpusInst *instance, int32_t complexity) {
  if (instance == nullptr || instance->encoder == nullptr) {
    return -1;
  }
  return static_cast<int16_t>(opus_encoder_ctl(instance->encoder, OPUS_SET_COMPLEXITY(complexity)));
}

int16_t Opus_SetPacketLossRate(OpusInst *instance, int32_t percent) {
  if (instance == nullptr || instance->encoder == nullptr) {
    return -1;
  }
  return static_cast<int16_t>(
      opus_encoder_ctl(instance->encoder, OPUS_SET_PACKET_LOSS_PERC(percent)));
}

int16_t Opus_Decode(void *instance, const uint8_t *payload, int16_t length, int16_t *samples,
                    int16_t *speech_type) {
  auto *inst = static_cast<OpusInst *>(instance);
  if (inst == nullptr || inst->decoder == nullptr || samples == nullptr || speech_type == nullptr ||
      length < 0 || (length > 0 && payload == nullptr)) {
    return -1;
  }
  // A loss leaves comfort_noise alone, so a run of losses keeps reporting the type of the last
  // decoded packet.
  if (length == 0) {
    *speech_type = inst->comfort_noise ? 2 : 0;
    return Opus_DecodePlc(inst, samples, 1);
  }
  // Room for two interleaved channels at the library rate; in the 32000 Hz mode that is more than
  // the caller receives.
  int16_t decoded[kMaxDecodedSamples * 2];
  const int count = opus_decode(inst->decoder, payload, length, decoded, kMaxDecodedSamples, 0);
  if (count < 0) {
    return -1;
  }
  // The state changes only after a successful decode, so a corrupt packet neither restarts the
  // concealment count nor alters the mode. payload[0] exists because length is above 0 here.
  inst->concealed = 0;
  inst->comfort_noise = length == 1 ? 1 : 0;
  inst->last_celt_only = CeltOnly(payload[0]);
  inst->last_frame_size = count;
  *speech_type = inst->comfort_noise ? 2 : 0;
  return Deliver(*inst, decoded, count, samples);
}

int16_t Opus_DecodePlc(void *instance, int16_t *samples, int16_t frames) {
  auto *inst = static_cast<OpusInst *>(instance);
  if (inst == nullptr || inst->decoder == nullptr || samples == nullptr) {
    return -1;
  }
  const int32_t wanted = ConcealedSamples(*inst, frames);
  if (wanted == 0) {
    return 0;
  }
  // Counts calls, not frames: a request for two frames adds one. It is raised before decoding, so
  // a failed attempt counts too.
  ++inst->concealed;
  int16_t decoded[kMaxDecodedSamples * 2];
  // A null payload asks the library to conceal, and the size argument is then the exact length to
  // produce.
  const int count = opus_decode(inst->decoder, nullptr, 0, decoded, wanted, 0);
  if (count < 0) {
    return -1;
  }
  return Deliver(*inst, decoded, count, samples);
}

int16_t Opus_DecoderInit(void *instance) {
  auto *inst = static_cast<OpusInst *>(instance);
  if (inst == nullptr || inst->decoder == nullptr ||
      opus_decoder_ctl(inst->decoder, OPUS_RESET_STATE) != OPUS_OK) {
    return -1;
  }
  // last_frame_size and last_celt_only may keep their old values, since concealed at the limit
  // blocks their use until the next packet overwrites them.
  inst->comfort_noise = 0;
  inst->concealed = kMaxConcealments;
  return 0;
}

int16_t Opus_DecodedSamples(void *instance, const uint8_t *payload, int16_t length) {
  auto *inst = static_cast<OpusInst *>(instance);
  if (inst == nullptr || inst->decoder == nullptr || length < 0 ||
      (length > 0 && payload == nullptr)) {
    return -1;
  }
  if (length == 0) {
    // Uses the same rule as Opus_DecodePlc, so the answer holds only until the next decode or
    // concealment call changes the state.
    return static_cast<int16_t>(ToUserRate(*inst, ConcealedSamples(*inst, 1)));
  }
  // This reads only the packet's framing, so a payload can get a count here and still fail in
  // Opus_Decode.
  const int count = opus_packet_get_nb_samples(payload, length, inst->library_rate);
  if (count < 0 || count > kMaxDecodedSamples) {
    return -1;
  }
  return static_cast<int16_t>(ToUserRate(*inst, count));
}

} // namespace webrtc
