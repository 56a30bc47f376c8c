/*
 * Connects the G.729 library to the base class: instances are created, then initialised, then used
 * for encoding or handed out in a decoder definition. The exists and initialised flags, shared
 * with the base class, are cleared whenever an instance is freed, so a later setup creates a new
 * one.
 */
#include "audio/coding/acm_g729.h"

namespace webrtc {

ACMG729::~ACMG729() {
  G729_FreeEnc(encoder_);
  G729_FreeDec(decoder_);
}

int16_t ACMG729::FillDecoderDef(ACMDecoderDef &def, const CodecDescription &) {
  // The definition carries the raw decoder pointer, so none is given out before initialisation has
  // succeeded.
  if (!decoder_initialized_)
    return -1;
  def.kind = kDecoderG729;
  def.decode = G729_Decode;
  def.conceal = G729_DecodePlc;
  def.init = G729_DecoderInit;
  def.decoded_samples = G729_DecodedSamples;
  def.instance = decoder_;
  def.sampling_rate_hz = 8000;
  return 0;
}

int16_t ACMG729::NewEncoderInstance() {
  encoder_ = G729_CreateEnc();
  return encoder_ != nullptr ? 0 : -1;
}

int16_t ACMG729::NewDecoderInstance() {
  decoder_ = G729_CreateDec();
  return decoder_ != nullptr ? 0 : -1;
}

// The instances own a library channel: released through the codec's own free entries.
void ACMG729::FreeEncoderInstance() {
  G729_FreeEnc(encoder_);
  encoder_ = nullptr;
  encoder_exists_ = false;
  encoder_initialized_ = false;
}

void ACMG729::FreeDecoderInstance() {
  G729_FreeDec(decoder_);
  decoder_ = nullptr;
  decoder_exists_ = false;
  decoder_initialized_ = false;
}

int16_t ACMG729::InitEncoderInstance(const CodecDescription &) {
  if (G729_EncoderInit(encoder_) != 0)
    return -1;
  encoder_initialized_ = true;
  return 0;
}

int16_t ACMG729::InitDecoderInstance(const CodecDescription &) {
  if (G729_DecoderInit(decoder_) != 0)
    return -1;
  decoder_initialized_ = true;
  return 0;
}

int16_t ACMG729::EncodeFrame(const int16_t *audio, uint32_t samples_per_channel, uint32_t *consumed,
                             uint8_t *bitstream, int16_t *bytes) {
  // Less than one codec frame is refused with the consumed count untouched. Otherwise the count is
  // added to, not set, so the caller must start it at zero.
  if (bitstream == nullptr || encoder_ == nullptr || samples_per_channel < kG729FrameSamples)
    return -1;
  *bytes = G729_Encode(encoder_, audio, static_cast<int16_t>(samples_per_channel), bitstream);
  *consumed += samples_per_channel;
  return *bytes;
}

} // namespace webrtc
