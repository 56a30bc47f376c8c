// The telephone-event wrapper: a decoder kind for the decoding side, nothing to code (events
// are sent by the RTP layer). Used by one side's thread.
#ifndef AUDIO_CODING_ACM_DTMF_PLAYOUT_H_
#define AUDIO_CODING_ACM_DTMF_PLAYOUT_H_

#include "audio/coding/acm_generic_codec.h"

namespace webrtc {

class ACMDTMFPlayout : public ACMGenericCodec {
public:
  explicit ACMDTMFPlayout(int codec_row) : ACMGenericCodec(codec_row) {}

protected:
  int16_t FillDecoderDef(ACMDecoderDef &def, const CodecDescription &) override {
    def.kind = kDecoderTelephoneEvent;
    def.sampling_rate_hz = 8000;
    return 0;
  }
  void FreeEncoderInstance() override {}
  void FreeDecoderInstance() override {}
  int16_t EncodeFrame(const int16_t *, uint32_t, uint32_t *, uint8_t *, int16_t *) override {
    return -1;
  }
  int16_t InitEncoderInstance(const CodecDescription &) override { return 0; }
  int16_t InitDecoderInstance(const CodecDescription &) override { return 0; }
  int16_t NewEncoderInstance() override { return 0; }
  int16_t NewDecoderInstance() override { return 0; }
};

} // namespace webrtc

#endif // AUDIO_CODING_ACM_DTMF_PLAYOUT_H_
