/*
 * Runs a Speex encoder and decoder created for the table row's sampling rate. EncodeFrame feeds
 * the encoder frame by frame and then collects the accumulated bitstream as one packet. The target
 * bit rate is kept here and passed with every frame, so InitEncoderInstance must set it before
 * encoding.
 */
#include "audio/coding/acm_speex.h"

#include "audio/coding/audio_codec_table.h"

namespace webrtc {

// The rate member is declared first and so is set before the two members that read it. Both frame
// sizes last 20 ms: 320 samples at 16000 Hz, 160 at 8000 Hz.
ACMSPEEX::ACMSPEEX(int codec_row)
    : ACMGenericCodec(codec_row), sampling_rate_hz_(CodecSampleRate(codec_row)),
      frame_samples_(sampling_rate_hz_ == 16000 ? 320 : 160),
      bit_rate_(sampling_rate_hz_ == 16000 ? 22000 : 11000) {}

// The instances are freed here because virtual calls from the base destructor no longer reach this
// class.
ACMSPEEX::~ACMSPEEX() {
  Speex_FreeEnc(encoder_);
  Speex_FreeDec(decoder_);
}

int16_t ACMSPEEX::FillDecoderDef(ACMDecoderDef &def, const CodecDescription &) {
  if (!decoder_initialized_)
    return -1;
  switch (sampling_rate_hz_) {
  case 8000:
    def.kind = kDecoderSpeex8k;
    break;
  case 16000:
    def.kind = kDecoderSpeex16k;
    break;
  default:
    return -1;
  }
  def.decode = Speex_Decode;
  def.conceal = Speex_DecodePlc;
  def.init = Speex_DecoderInit;
  def.decoded_samples = Speex_DecodedSamples;
  def.instance = decoder_;
  def.sampling_rate_hz = static_cast<int16_t>(sampling_rate_hz_);
  return 0;
}

int16_t ACMSPEEX::NewEncoderInstance() {
  return Speex_CreateEnc(&encoder_, sampling_rate_hz_) == 0 ? 0 : -1;
}

int16_t ACMSPEEX::NewDecoderInstance() {
  return Speex_CreateDec(&decoder_, sampling_rate_hz_, 1) == 0 ? 0 : -1;
}

void ACMSPEEX::FreeEncoderInstance() {
  Speex_FreeEnc(encoder_);
  encoder_ = nullptr;
  encoder_exists_ = false;
  encoder_initialized_ = false;
  // The rate goes with the encoder; the next InitEncoderInstance sets it again.
  bit_rate_ = 0;
}

void ACMSPEEX::FreeDecoderInstance() {
  Speex_FreeDec(decoder_);
  decoder_ = nullptr;
  decoder_exists_ = false;
  decoder_initialized_ = false;
}

int16_t ACMSPEEX::InitEncoderInstance(const CodecDescription &codec) {
  if (encoder_ == nullptr || codec.rate <= 2000)
    return -1;
  bit_rate_ = codec.rate;
  return Speex_EncoderInit(encoder_, variable_rate_, complexity_, 0) == 0 ? 0 : -1;
}

int16_t ACMSPEEX::InitDecoderInstance(const CodecDescription &) {
  if (decoder_ == nullptr)
    return -1;
  return Speex_DecoderInit(decoder_) == 0 ? 0 : -1;
}

int16_t ACMSPEEX::EncodeFrame(const int16_t *audio, uint32_t samples_per_channel,
                              uint32_t *consumed, uint8_t *bitstream, int16_t *bytes) {
  // A 960-sample packet at 16000 Hz takes three passes, with *consumed going 320, 640, 960. It is
  // also the read offset, so it must be 0 on entry and the packet size a multiple of the frame
  // size.
  while (*consumed < samples_per_channel) {
    const int16_t result = Speex_Encode(encoder_, audio + *consumed, bit_rate_);
    if (result < 0)
      return result;
    *consumed += static_cast<uint32_t>(frame_samples_);
    // The library marks the frame as not to be sent.
    if (result == 0)
      break;
  }
  *bytes = Speex_GetBitstream(encoder_, bitstream);
  return *bytes;
}

} // namespace webrtc
