// The base sub-interface of one video engine: initialisation, the voice engine link, channels
// and which of them send. Any of the call engine's threads.
#ifndef VIDEO_ENGINE_VIE_BASE_IMPL_H_
#define VIDEO_ENGINE_VIE_BASE_IMPL_H_

#include <map>
#include <memory>

#include "base/critical_section_wrapper.h"
#include "video/engine/vie_base.h"
#include "video/engine/vie_ref_count.h"
#include "video/engine/vie_shared_data.h"

namespace webrtc {

class ViEBaseImpl : public ViEBase {
public:
  explicit ViEBaseImpl(ViESharedData &shared);
  ~ViEBaseImpl() override;

  ViERefCount &ref_count() { return ref_count_; }

  int Release() override;
  int Init(ViEMaskObserver *mask_observer) override;
  int SetVoiceEngine(VoiceEngine *voice_engine) override;
  int CreateChannel(VideoChannelObserver *transport, ViEFrameCallback *render) override;
  int DeleteChannel(int channel) override;
  int ConnectAudioChannel(int video_channel, int voice_channel) override;
  int DisconnectAudioChannel(int video_channel) override;
  int StartSend(int channel) override;
  int StopSend(int channel) override;
  int LastError() override;
  int SetReceiveOption(int channel, uint32_t value) override;
  int GetReceiveStatistics(int channel, JitterAndLostStatistics &jitter,
                           VideoDecoderStatistics &decoder) override;
  void GetRtpStatistics(int channel, BwEstimatorStatisticReport &report,
                        VideoRetransmitStatistics &retransmits) override;

private:
  bool AnySending() const;
  // With the last sender gone: the voice engine hears of it, captured frames stop going to the
  // encoder and the encoder stops.
  void StopEncoderWhenNoneSends();

  ViESharedData &shared_;
  ViERefCount ref_count_;
  std::unique_ptr<CriticalSectionWrapper> sending_lock_;
  std::map<int, bool> sending_channels_;
};

} // namespace webrtc

#endif // VIDEO_ENGINE_VIE_BASE_IMPL_H_
