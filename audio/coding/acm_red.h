// The RED wrapper: a decoder kind for the decoding side; redundancy itself is built by the
// coding module and split by the decoding side. Used by one side's thread.
#ifndef AUDIO_CODING_ACM_RED_H_
#define AUDIO_CODING_ACM_RED_H_

#include "audio/coding/acm_generic_codec.h"

namespace webrtc {

class ACMRED : public ACMGenericCodec {
public:
  explicit ACMRED(int codec_row) : ACMGenericCodec(codec_row) {}

protected:
  int16_t FillDecoderDef(ACMDecoderDef &def, const CodecDescription &) override {
    if (!decoder_initialized_)
      return -1;
    def.kind = kDecoderRed;
    def.sampling_rate_hz = 8000;
    return 0;
  }
  void FreeEncoderInstance() override {}
  void FreeDecoderInstance() override {}
  int16_t EncodeFrame(const int16_t *, uint32_t, uint32_t *, uint8_t *, int16_t *bytes) override {
    *bytes = 0;
    return 0;
  }
  int16_t InitEncoderInstance(const CodecDescription &) override { return 0; }
  int16_t InitDecoderInstance(const CodecDescription &) override { return 0; }
  int16_t NewEncoderInstance() override { return 0; }
  int16_t NewDecoderInstance() override { return 0; }
};

} // namespace webrtc

#endif // AUDIO_CODING_ACM_RED_H_
