// The Opus wrapper ("opus" at 16000 Hz, "opus-uwb" at 32000 Hz), mono. It times every encode
// on the millisecond clock and lowers the complexity when encoding takes more than a sixth of
// the frame's duration, raising it again at most every 10 s when it takes less than a twelfth.
// Used by one side's thread.
#ifndef AUDIO_CODING_ACM_OPUS_H_
#define AUDIO_CODING_ACM_OPUS_H_

#include "audio/codecs/opus_interface.h"
#include "audio/coding/acm_generic_codec.h"

namespace webrtc {

class ACMOpus : public ACMGenericCodec {
public:
  static constexpr int kMaxComplexity = 10;

  explicit ACMOpus(int codec_row);
  ~ACMOpus() override;

  // 6000 to 510000 bit/s; for "opus-uwb" it also picks the packet size (60, 40 or 20 ms).
  int32_t SetRate(int32_t rate) override;

  int complexity() const { return complexity_; }
  int32_t bit_rate() const { return bit_rate_; }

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
  // Follows the smoothed encode time; `start_ms` is when this encode began.
  void AdaptComplexity(uint32_t samples_per_channel, uint32_t start_ms);

  OpusInst *encoder_ = nullptr;
  OpusInst *decoder_ = nullptr;
  const int32_t sampling_rate_hz_;
  int32_t bit_rate_;
  const int32_t application_ = kOpusSpeech;
  int complexity_ = kMaxComplexity;
  // In 1/256 ms.
  int64_t smoothed_encode_time_ = 0;
  uint32_t last_complexity_change_ms_ = 0;
  // Not yet given to the library.
  int32_t packet_loss_percent_ = -1;
};

} // namespace webrtc

#endif // AUDIO_CODING_ACM_OPUS_H_
