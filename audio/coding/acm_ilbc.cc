#include "audio/coding/acm_ilbc.h"

namespace webrtc {
namespace {

// The frame length a packet size is coded with, or -1.
int16_t FrameMsOfPacket(int packet_samples) {
  switch (packet_samples) {
  case 160:
  case 320:
    return 20;
  case 240:
  case 480:
    return 30;
  default:
    return -1;
  }
}

} // namespace

ACMILBC::~ACMILBC() {
  Ilbc_FreeEnc(encoder_);
  Ilbc_FreeDec(decoder_);
}

int32_t ACMILBC::SetRate(int32_t rate) {
  const int16_t frame_ms = FrameMsOfPacket(encoder_description().pacsize);
  return (frame_ms == 20 && rate == 15200) || (frame_ms == 30 && rate == 13300) ? 0 : -1;
}

int16_t ACMILBC::FillDecoderDef(ACMDecoderDef &def, const CodecDescription &) {
  if (!decoder_initialized_)
    return -1;
  def.kind = kDecoderIlbc;
  def.decode = Ilbc_Decode;
  // The decoding side conceals a loss itself; the codec only forgets its enhancer history.
  def.conceal = Ilbc_NoteLoss;
  def.init = Ilbc_DecoderInit30Ms;
  def.decoded_samples = Ilbc_DecodedSamples;
  def.instance = decoder_;
  def.sampling_rate_hz = 8000;
  return 0;
}

int16_t ACMILBC::NewEncoderInstance() {
  encoder_ = Ilbc_CreateEnc();
  return encoder_ != nullptr ? 0 : -1;
}

int16_t ACMILBC::NewDecoderInstance() {
  decoder_ = Ilbc_CreateDec();
  return decoder_ != nullptr ? 0 : -1;
}

void ACMILBC::FreeEncoderInstance() {
  Ilbc_FreeEnc(encoder_);
  encoder_ = nullptr;
  encoder_exists_ = false;
  encoder_initialized_ = false;
}

void ACMILBC::FreeDecoderInstance() {
  Ilbc_FreeDec(decoder_);
  decoder_ = nullptr;
  decoder_exists_ = false;
  decoder_initialized_ = false;
}

int16_t ACMILBC::InitEncoderInstance(const CodecDescription &codec) {
  const int16_t frame_ms = FrameMsOfPacket(codec.pacsize);
  if (frame_ms < 0 || Ilbc_EncoderInit(encoder_, frame_ms) != 0)
    return -1;
  encoder_initialized_ = true;
  return 0;
}

// The decoder takes every frame by its length, so the mode set here only matters until the
// first frame. The decoding side states no packet size (0); that is as good as any allowed one.
int16_t ACMILBC::InitDecoderInstance(const CodecDescription &codec) {
  if (codec.pacsize != 0 && FrameMsOfPacket(codec.pacsize) < 0)
    return -1;
  if (Ilbc_DecoderInit(decoder_, 20) != 0)
    return -1;
  decoder_initialized_ = true;
  return 0;
}

int16_t ACMILBC::EncodeFrame(const int16_t *audio, uint32_t samples_per_channel, uint32_t *consumed,
                             uint8_t *bitstream, int16_t *bytes) {
  if (bitstream == nullptr || encoder_ == nullptr)
    return -1;
  *bytes = Ilbc_Encode(encoder_, audio, static_cast<int16_t>(samples_per_channel), bitstream);
  if (*bytes < 0) {
    *bytes = 0;
    return -1;
  }
  *consumed += samples_per_channel;
  return *bytes;
}

} // namespace webrtc
