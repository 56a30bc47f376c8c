// The G.711 mu-law wrapper (mono and stereo rows) over the noise-shaped encoder, one state a
// channel; a channel whose state could not be made is coded by the plain mu-law encoder. Used
// by one side's thread.
#ifndef AUDIO_CODING_ACM_PCMU_H_
#define AUDIO_CODING_ACM_PCMU_H_

#include "audio/codecs/pcmu_encoder.h"
#include "audio/coding/acm_generic_codec.h"

namespace webrtc {

class ACMPCMU : public ACMGenericCodec {
public:
  using StateAllocator = PcmuEncState *(*)();

  explicit ACMPCMU(int codec_row, StateAllocator allocate = PcmuEnc_Create);
  ~ACMPCMU() override;

protected:
  int16_t FillDecoderDef(ACMDecoderDef &def, const CodecDescription &codec) override;
  void FreeEncoderInstance() override;
  void FreeDecoderInstance() override;
  int16_t EncodeFrame(const int16_t *audio, uint32_t samples_per_channel, uint32_t *consumed,
                      uint8_t *bitstream, int16_t *bytes) override;
  int16_t InitEncoderInstance(const CodecDescription &codec) override;
  int16_t InitDecoderInstance(const CodecDescription &) override { return 0; }
  int16_t NewEncoderInstance() override;
  int16_t NewDecoderInstance() override { return 0; }

private:
  // Codes `count` samples of one channel, with its state or plainly.
  void EncodeChannel(int channel, const int16_t *samples, int count, uint8_t *codes);

  const StateAllocator allocate_;
  PcmuEncState *states_[2] = {nullptr, nullptr};
};

} // namespace webrtc

#endif // AUDIO_CODING_ACM_PCMU_H_
