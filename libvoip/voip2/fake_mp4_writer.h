// Tests: an MP4 writer that records nothing and reports a written file with the counters 3
// and 4.
#ifndef LIBVOIP_VOIP2_FAKE_MP4_WRITER_H_
#define LIBVOIP_VOIP2_FAKE_MP4_WRITER_H_

#include "recorder/mp4_async_writer.h"

namespace voip2 {

class FakeMp4Writer : public Mp4AsyncWriter {
public:
  void SetQualityMode(voip::VoipSnapMode) override {}
  void PutAudio(const int16_t *, size_t, int) override {}
  void PutVideo(const webrtc::VideoFrame &) override {}
  void Prepare() override {}
  bool Flush(int) override { return true; }
  bool Stop(unsigned *a, unsigned *b) override {
    *a = 3;
    *b = 4;
    return true;
  }
  bool SetAudioEffect(int, voip::e_AudioEffect) override { return true; }
  bool SetAudioEffectLevel(float) override { return true; }
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_FAKE_MP4_WRITER_H_
