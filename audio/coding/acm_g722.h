// The G.722 wrapper (mono and stereo rows). Stereo codes each channel with its own encoder and
// interleaves the two byte streams by nibbles. Used by one side's thread.
#ifndef AUDIO_CODING_ACM_G722_H_
#define AUDIO_CODING_ACM_G722_H_

#include "audio/codecs/g722.h"
#include "audio/coding/acm_generic_codec.h"

namespace webrtc {

class ACMG722 : public ACMGenericCodec {
public:
  explicit ACMG722(int codec_row) : ACMGenericCodec(codec_row) {}
  ~ACMG722() override;

  // The stereo payload of the two channels' codes: byte k of each channel gives two bytes,
  // high nibbles then low nibbles.
  static void InterleaveNibbles(const uint8_t *left, const uint8_t *right, int bytes_per_channel,
                                uint8_t *out);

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
  G722State *encoder_left_ = nullptr;
  // Lives until the wrapper goes.
  G722State *encoder_right_ = nullptr;
  G722State *decoder_ = nullptr;
};

} // namespace webrtc

#endif // AUDIO_CODING_ACM_G722_H_
