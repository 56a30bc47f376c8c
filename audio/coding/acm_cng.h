// The comfort-noise wrapper (8000, 16000 and 32000 Hz rows): it serves the decoding side only,
// since comfort noise is never sent. Used by one side's thread.
#ifndef AUDIO_CODING_ACM_CNG_H_
#define AUDIO_CODING_ACM_CNG_H_

#include "audio/codecs/cng.h"
#include "audio/coding/acm_generic_codec.h"

namespace webrtc {

class ACMCNG : public ACMGenericCodec {
public:
  explicit ACMCNG(int codec_row);
  ~ACMCNG() override;

protected:
  int16_t FillDecoderDef(ACMDecoderDef &def, const CodecDescription &codec) override;
  void FreeEncoderInstance() override;
  void FreeDecoderInstance() override;
  int16_t EncodeFrame(const int16_t *, uint32_t, uint32_t *, uint8_t *, int16_t *) override {
    return -1;
  }
  int16_t InitEncoderInstance(const CodecDescription &) override { return -1; }
  int16_t InitDecoderInstance(const CodecDescription &codec) override;
  int16_t NewEncoderInstance() override;
  int16_t NewDecoderInstance() override;

private:
  CngEncInst *encoder_ = nullptr;
  CngDecInst *decoder_ = nullptr;
  const int32_t sampling_rate_hz_;
};

} // namespace webrtc

#endif // AUDIO_CODING_ACM_CNG_H_
