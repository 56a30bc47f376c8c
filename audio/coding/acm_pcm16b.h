// The L16 wrapper (mono and stereo rows at 8000, 16000 and 32000 Hz): stateless. Used by one
// side's thread.
#ifndef AUDIO_CODING_ACM_PCM16B_H_
#define AUDIO_CODING_ACM_PCM16B_H_

#include "audio/coding/acm_generic_codec.h"

namespace webrtc {

class ACMPCM16B : public ACMGenericCodec {
public:
  explicit ACMPCM16B(int codec_row);

protected:
  int16_t FillDecoderDef(ACMDecoderDef &def, const CodecDescription &codec) override;
  void FreeEncoderInstance() override;
  void FreeDecoderInstance() override;
  int16_t EncodeFrame(const int16_t *audio, uint32_t samples_per_channel, uint32_t *consumed,
                      uint8_t *bitstream, int16_t *bytes) override;
  int16_t InitEncoderInstance(const CodecDescription &) override { return 0; }
  int16_t InitDecoderInstance(const CodecDescription &) override { return 0; }
  int16_t NewEncoderInstance() override { return 0; }
  int16_t NewDecoderInstance() override { return 0; }

private:
  const int sampling_rate_hz_;
};

} // namespace webrtc

#endif // AUDIO_CODING_ACM_PCM16B_H_
