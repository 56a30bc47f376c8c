/*
 * Owns a comfort-noise encoder and decoder instance for the generic codec wrapper and hands the
 * decoder out in a definition, once it is initialised and the row's rate is 8000, 16000 or 32000
 * Hz.
 */
#include "audio/coding/acm_cng.h"

#include "audio/coding/audio_codec_table.h"

namespace webrtc {

ACMCNG::ACMCNG(int codec_row)
    : ACMGenericCodec(codec_row), sampling_rate_hz_(CodecSampleRate(codec_row)) {}

ACMCNG::~ACMCNG() {
  Cng_FreeEnc(encoder_);
  Cng_FreeDec(decoder_);
}

int16_t ACMCNG::FillDecoderDef(ACMDecoderDef &def, const CodecDescription &) {
  if (!decoder_initialized_)
    return -1;
  if (sampling_rate_hz_ != 8000 && sampling_rate_hz_ != 16000 && sampling_rate_hz_ != 32000)
    return -1;
  // The definition only borrows the decoder, which stays owned here.
  def.kind = kDecoderCng;
  def.instance = decoder_;
  def.sampling_rate_hz = static_cast<int16_t>(sampling_rate_hz_);
  return 0;
}

int16_t ACMCNG::NewEncoderInstance() { return Cng_CreateEnc(&encoder_) == 0 ? 0 : -1; }

int16_t ACMCNG::NewDecoderInstance() { return Cng_CreateDec(&decoder_) == 0 ? 0 : -1; }

int16_t ACMCNG::InitDecoderInstance(const CodecDescription &) {
  Cng_InitDec(decoder_);
  return 0;
}

// Clearing the pointer keeps the destructor from freeing the instance again.
void ACMCNG::FreeEncoderInstance() {
  Cng_FreeEnc(encoder_);
  encoder_ = nullptr;
  encoder_exists_ = false;
  encoder_initialized_ = false;
}

void ACMCNG::FreeDecoderInstance() {
  Cng_FreeDec(decoder_);
  decoder_ = nullptr;
  decoder_exists_ = false;
  decoder_initialized_ = false;
}

} // namespace webrtc
