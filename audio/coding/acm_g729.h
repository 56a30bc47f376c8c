// The G.729 Annex A wrapper: 10 ms frames at 8000 Hz, mono. Used by one side's thread.
#ifndef AUDIO_CODING_ACM_G729_H_
#define AUDIO_CODING_ACM_G729_H_

#include "audio/codecs/g729.h"
#include "audio/coding/acm_generic_codec.h"

namespace webrtc {

// The base class decides when these overrides run and holds its lock around them; the overrides
// only touch the codec instances and report failure as a negative value.
class ACMG729 : public ACMGenericCodec {
public:
  explicit ACMG729(int codec_row) : ACMGenericCodec(codec_row) {}
  ~ACMG729() override;

protected:
  int16_t FillDecoderDef(ACMDecoderDef &def, const CodecDescription &codec) override;
  void FreeEncoderInstance() override;
  void FreeDecoderInstance() override;
  int16_t EncodeFrame(const int16_t *audio, uint32_t samples_per_channel, uint32_t *consumed,
                      uint8_t *bitstream, int16_t *bytes) override;
  int16_t InitEncoderInstance(const CodecDescription &codec) override;
  int16_t InitDecoderInstance(const CodecDescription &codec) override;
  int16_t NewEncoderInstance() override;
  int16_t NewDecoderInstance() override;

private:
  // Both instances are owned here and are null before creation and after release. The decoder
  // pointer is also lent out through the decoder definition.
  G729EncInst *encoder_ = nullptr;
  G729DecInst *decoder_ = nullptr;
};

} // namespace webrtc

#endif // AUDIO_CODING_ACM_G729_H_
