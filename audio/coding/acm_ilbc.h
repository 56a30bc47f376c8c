// The iLBC wrapper (our own codec of RFC 3951): 20 ms frames for packet sizes 160 and 320,
// 30 ms frames for 240 and 480, at 8000 Hz, mono. Used by one side's thread.
#ifndef AUDIO_CODING_ACM_ILBC_H_
#define AUDIO_CODING_ACM_ILBC_H_

#include "audio/codecs/ilbc/ilbc_interface.h"
#include "audio/coding/acm_generic_codec.h"

namespace webrtc {

class ACMILBC : public ACMGenericCodec {
public:
  explicit ACMILBC(int codec_row) : ACMGenericCodec(codec_row) {}
  ~ACMILBC() override;

  // The bit rate goes with the frame length: 15200 for 20 ms frames, 13300 for 30 ms (called
  // under the coding module's lock, after the encoder took the new packet size).
  int32_t SetRate(int32_t rate) override;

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
  IlbcEncInst *encoder_ = nullptr;
  IlbcDecInst *decoder_ = nullptr;
};

} // namespace webrtc

#endif // AUDIO_CODING_ACM_ILBC_H_
