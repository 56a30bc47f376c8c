// The built-in decoding module: the jitter buffer of one channel behind a lock, with the output
// converted to the rate the channel asks for. Any thread; every operation takes the lock.
#ifndef AUDIO_CODING_AUDIO_DECODING_MODULE_IMPL_H_
#define AUDIO_CODING_AUDIO_DECODING_MODULE_IMPL_H_

#include <memory>

#include "audio/coding/audio_decoding_module.h"
#include "audio/coding/webrtc_neteq.h"
#include "audio/processing/resampler.h"
#include "base/critical_section_wrapper.h"

namespace webrtc {

class AudioDecodingModuleImpl : public AudioDecodingModule {
public:
  explicit AudioDecodingModuleImpl(int id, CodecWrapperMaker make_wrapper = nullptr);
  ~AudioDecodingModuleImpl() override;

  int32_t IncomingPacket(const uint8_t *payload, int length, const WebRtcRTPHeader &header,
                         uint32_t arrival_ms) override;
  int32_t PullAudio10Ms(int desired_rate_hz, AudioFrame &frame, uint32_t now_ms, int extra_delay_ms,
                        int *delay_ms) override;
  // Received reports, the decoder option and the sending flag change nothing here; the values
  // are kept.
  void IncomingReport(const RtcpReceiveReport &report) override;
  int32_t SetDecoderOption(int option, int value) override;
  void SetSending(bool sending) override;
  int32_t GetStatistics(JitterAndLostStatistics &jitter,
                        AudioConcealmeantStatistics &concealment) override;
  JitterBufferStatistics GetJitterBufferStatistics() override;
  // Kept for the channel; play-out does not depend on it.
  void SetPlayoutState(bool playing) override;

private:
  const int32_t id_;
  ACMResampler resampler_;
  const std::unique_ptr<CriticalSectionWrapper> lock_;
  const std::unique_ptr<WebRtcNetEQ> neteq_;
  bool playing_ = true;
  bool sending_ = false;
  int decoder_option_ = 0;
  int decoder_option_value_ = 0;
  int reports_ = 0;
};

} // namespace webrtc

#endif // AUDIO_CODING_AUDIO_DECODING_MODULE_IMPL_H_
