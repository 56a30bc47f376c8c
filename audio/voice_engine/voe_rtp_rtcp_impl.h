// The RTP/RTCP sub-interface over the channels.
#ifndef AUDIO_VOICE_ENGINE_VOE_RTP_RTCP_IMPL_H_
#define AUDIO_VOICE_ENGINE_VOE_RTP_RTCP_IMPL_H_

#include "audio/voice_engine/shared_data.h"
#include "audio/voice_engine/voe_rtp_rtcp.h"
#include "base/voe_ref_count.h"

namespace webrtc {

class VoERTP_RTCPImpl : public VoERTP_RTCP {
public:
  explicit VoERTP_RTCPImpl(voe::SharedData &shared) : shared_(shared) {}
  ~VoERTP_RTCPImpl() override = default;

  voe::RefCount &References() { return references_; }

  int Release() override { return shared_.ReleaseInterface(references_); }
  int ReceivedRTCPPacket(int channel, const void *data, unsigned int length) override;
  void GetRtpStatistics(int channel, BwEstimatorStatisticReport &statistics) override;
  int ReceivedRTPPacket(int channel, const void *data, unsigned int length) override;

private:
  using PacketEntry = int (voe::Channel::*)(const void *data, int length, uint32_t now_ms);
  // Checks the engine, the length and the channel, recording the error, then hands the packet
  // to the channel's entry with the current time.
  int DeliverPacket(int channel, const void *data, unsigned int length, unsigned int min_length,
                    const char *length_error, PacketEntry entry);

  voe::SharedData &shared_;
  voe::RefCount references_;
};

} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_VOE_RTP_RTCP_IMPL_H_
