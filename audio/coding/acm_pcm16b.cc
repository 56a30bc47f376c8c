/*
 * Packs linear 16-bit samples with the Pcm16b functions and keeps no codec state, so freeing only
 * clears flags and the decoder definition gets no instance.
 */
#include "audio/coding/acm_pcm16b.h"

#include "audio/codecs/pcm16b.h"
#include "audio/coding/audio_codec_table.h"

namespace webrtc {

ACMPCM16B::ACMPCM16B(int codec_row)
    : ACMGenericCodec(codec_row), sampling_rate_hz_(CodecSampleRate(codec_row)) {}

int16_t ACMPCM16B::FillDecoderDef(ACMDecoderDef &def, const CodecDescription &codec) {
  // The rate comes from the table row but the channel count from the caller's description; a count
  // other than 1 selects the stereo kind. A row outside the table has rate -1 and is refused
  // below.
  const bool mono = codec.channels == 1;
  switch (sampling_rate_hz_) {
  case 8000:
    def.kind = mono ? kDecoderPcm16b8k : kDecoderPcm16b8kStereo;
    break;
  case 16000:
    def.kind = mono ? kDecoderPcm16b16k : kDecoderPcm16b16kStereo;
    break;
  case 32000:
    def.kind = mono ? kDecoderPcm16b32k : kDecoderPcm16b32kStereo;
    break;
  default:
    return -1;
  }
  def.decode = Pcm16b_Decode;
  def.decoded_samples = Pcm16b_DecodedSamples;
  def.sampling_rate_hz = static_cast<int16_t>(sampling_rate_hz_);
  return 0;
}

void ACMPCM16B::FreeEncoderInstance() {
  encoder_exists_ = false;
  encoder_initialized_ = false;
}

void ACMPCM16B::FreeDecoderInstance() {
  decoder_exists_ = false;
  decoder_initialized_ = false;
}

int16_t ACMPCM16B::EncodeFrame(const int16_t *audio, uint32_t samples_per_channel,
                               uint32_t *consumed, uint8_t *bitstream, int16_t *bytes) {
  // Counts the samples of all channels: 160 a channel in stereo gives 320. *consumed grows by that
  // total, so it must hold a start value on entry.
  const auto count = static_cast<int16_t>(samples_per_channel * channels_);
  *bytes = Pcm16b_Encode(audio, count, bitstream);
  *consumed += static_cast<uint32_t>(count);
  return *bytes;
}

} // namespace webrtc
