// The Speex wrapper (8000 and 16000 Hz rows): one packet holds every frame of the packet size.
// Used by one side's thread.
#ifndef AUDIO_CODING_ACM_SPEEX_H_
#define AUDIO_CODING_ACM_SPEEX_H_

#include "audio/codecs/speex_interface.h"
#include "audio/coding/acm_generic_codec.h"

namespace webrtc {

class ACMSPEEX : public ACMGenericCodec {
public:
  explicit ACMSPEEX(int codec_row);
  ~ACMSPEEX() override;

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
  SpeexInst *encoder_ = nullptr;
  SpeexInst *decoder_ = nullptr;
  const int32_t sampling_rate_hz_;
  const int frame_samples_;
  int32_t bit_rate_;
  const int32_t complexity_ = 3;
  const int32_t variable_rate_ = 0;
};

} // namespace webrtc

#endif // AUDIO_CODING_ACM_SPEEX_H_
