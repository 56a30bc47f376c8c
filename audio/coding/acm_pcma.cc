/*
 * Codes A-law with the stateless G.711 functions, so the decoder definition names functions but no
 * instance.
 */
#include "audio/coding/acm_pcma.h"

#include "audio/codecs/g711.h"

namespace webrtc {

int16_t ACMPCMA::FillDecoderDef(ACMDecoderDef &def, const CodecDescription &codec) {
  def.kind = codec.channels == 1 ? kDecoderPcma : kDecoderPcmaStereo;
  def.decode = G711_DecodeA;
  def.decoded_samples = G711_DecodedSamples;
  def.sampling_rate_hz = 8000;
  return 0;
}

void ACMPCMA::FreeDecoderInstance() {
  decoder_exists_ = false;
  decoder_initialized_ = false;
}

int16_t ACMPCMA::EncodeFrame(const int16_t *audio, uint32_t samples_per_channel, uint32_t *consumed,
                             uint8_t *bitstream, int16_t *bytes) {
  // The interleaved total, 320 for 160 stereo samples a channel. The channels need no splitting
  // because A-law codes each sample on its own.
  const auto count = static_cast<int16_t>(samples_per_channel * channels_);
  *bytes = G711_EncodeA(audio, count, bitstream);
  *consumed = static_cast<uint32_t>(count);
  return *bytes;
}

} // namespace webrtc
