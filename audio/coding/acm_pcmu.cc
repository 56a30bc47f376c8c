/*
 * Codes mu-law through one noise-shaping state a channel, falling back to the plain G.711 encoder
 * where a state is missing. NewEncoderInstance makes the states, InitEncoderInstance resets them,
 * and EncodeFrame picks the path from which of them exist. Decoding is plain G.711 and needs no
 * instance.
 */
#include "audio/coding/acm_pcmu.h"

#include "audio/codecs/g711.h"

namespace webrtc {

ACMPCMU::ACMPCMU(int codec_row, StateAllocator allocate)
    : ACMGenericCodec(codec_row), allocate_(allocate) {}

// In a destructor this call resolves to this class's own version, which frees both states.
ACMPCMU::~ACMPCMU() { FreeEncoderInstance(); }

int16_t ACMPCMU::FillDecoderDef(ACMDecoderDef &def, const CodecDescription &codec) {
  def.kind = codec.channels == 1 ? kDecoderPcmu : kDecoderPcmuStereo;
  def.decode = G711_DecodeU;
  def.decoded_samples = G711_DecodedSamples;
  def.sampling_rate_hz = 8000;
  return 0;
}

int16_t ACMPCMU::NewEncoderInstance() {
  // A state that cannot be made leaves its channel to the plain encoder.
  for (PcmuEncState *&state : states_) {
    // Only missing states are made, so a second call keeps the existing ones. Both are made even
    // for a mono row.
    if (state == nullptr)
      state = allocate_();
  }
  return 0;
}

int16_t ACMPCMU::InitEncoderInstance(const CodecDescription &) {
  for (PcmuEncState *state : states_)
    PcmuEnc_Init(state);
  return 0;
}

void ACMPCMU::FreeEncoderInstance() {
  encoder_exists_ = false;
  encoder_initialized_ = false;
  for (PcmuEncState *&state : states_) {
    PcmuEnc_Free(state);
    state = nullptr;
  }
}

void ACMPCMU::FreeDecoderInstance() {
  decoder_exists_ = false;
  decoder_initialized_ = false;
}

void ACMPCMU::EncodeChannel(int channel, const int16_t *samples, int count, uint8_t *codes) {
  if (states_[channel] != nullptr)
    PcmuEnc_Encode(states_[channel], 'u', samples, count, codes);
  else
    G711_EncodeU(samples, static_cast<int16_t>(count), codes);
}

int16_t ACMPCMU::EncodeFrame(const int16_t *audio, uint32_t samples_per_channel, uint32_t *consumed,
                             uint8_t *bitstream, int16_t *bytes) {
  const int per_channel = static_cast<int>(samples_per_channel);
  // With no state at all, the interleaved buffer can be coded in one go, since plain mu-law treats
  // each sample separately.
  if (states_[0] == nullptr && states_[1] == nullptr) {
    const auto count = static_cast<int16_t>(per_channel * channels_);
    *bytes = G711_EncodeU(audio, count, bitstream);
    *consumed = static_cast<uint32_t>(count);
    return *bytes;
  }
  int coded = 0;
  if (channels_ == 1) {
    // Rounds down to whole blocks; a remainder is neither coded nor reported as consumed, so the
    // caller can see it is left over.
    coded = per_channel / kPcmuBlockSamples * kPcmuBlockSamples;
    EncodeChannel(0, audio, coded, bitstream);
  } else if (channels_ == 2) {
    for (; per_channel - coded >= kPcmuBlockSamples; coded += kPcmuBlockSamples) {
      // Each state carries the history of one channel, so the interleaved samples are split before
      // coding and the codes interleaved again after it.
      int16_t split[2][kPcmuBlockSamples];
      uint8_t codes[2][kPcmuBlockSamples];
      const int16_t *stretch = audio + 2 * coded;
      for (int i = 0; i < kPcmuBlockSamples; ++i) {
        split[0][i] = stretch[2 * i];
        split[1][i] = stretch[2 * i + 1];
      }
      EncodeChannel(0, split[0], kPcmuBlockSamples, codes[0]);
      EncodeChannel(1, split[1], kPcmuBlockSamples, codes[1]);
      // One byte a code, so the output offset equals the input offset in samples.
      uint8_t *out = bitstream + 2 * coded;
      for (int i = 0; i < kPcmuBlockSamples; ++i) {
        out[2 * i] = codes[0][i];
        out[2 * i + 1] = codes[1][i];
      }
    }
  }
  *consumed = static_cast<uint32_t>(coded * channels_);
  *bytes = static_cast<int16_t>(coded * channels_);
  return *bytes;
}

} // namespace webrtc
