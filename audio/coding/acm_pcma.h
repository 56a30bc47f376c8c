// The G.711 A-law wrapper (mono and stereo rows): stateless, so releasing the encoder keeps it
// usable. Used by one side's thread.
#ifndef AUDIO_CODING_ACM_PCMA_H_
#define AUDIO_CODING_ACM_PCMA_H_

#include "audio/coding/acm_generic_codec.h"

namespace webrtc {

class ACMPCMA : public ACMGenericCodec {
public:
  explicit ACMPCMA(int codec_row) : ACMGenericCodec(codec_row) {}

protected:
  int16_t FillDecoderDef(ACMDecoderDef &def, const CodecDescription &codec) override;
  void FreeEncoderInstance() override {}
  void FreeDecoderInstance() override;
  int16_t EncodeFrame(const int16_t *audio, uint32_t samples_per_channel, uint32_t *consumed,
                      uint8_t *bitstream, int16_t *bytes) override;
  int16_t InitEncoderInstance(const CodecDescription &) override { return 0; }
  int16_t InitDecoderInstance(const CodecDescription &) override { return 0; }
  int16_t NewEncoderInstance() override { return 0; }
  int16_t NewDecoderInstance() override { return 0; }
};

} // namespace webrtc

#endif // AUDIO_CODING_ACM_PCMA_H_
