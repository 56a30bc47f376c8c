#include "audio/voice_engine/voe_rtp_rtcp_impl.h"

#include "audio/voice_engine/voe_errors.h"
#include "base/tick_time.h"

namespace webrtc {

namespace {

// No RTCP packet is shorter than its 4-byte header.
constexpr unsigned int kMinRtcpLength = 4;
// Larger than any packet a transport delivers; keeps the length within an int.
constexpr unsigned int kMaxRtcpLength = 65535;

} // namespace

int VoERTP_RTCPImpl::ReceivedRTCPPacket(int channel, const void *data, unsigned int length) {
  voe::Statistics &stats = shared_.statistics;
  if (!stats.Initialized()) {
    stats.SetLastError(VE_NOT_INITED, kTraceError, nullptr);
    return -1;
  }
  if (data == nullptr || length < kMinRtcpLength || length > kMaxRtcpLength) {
    stats.SetLastError(VE_INVALID_PACKET, kTraceError,
                       "ReceivedRTCPPacket() invalid packet length");
    return -1;
  }
  voe::ScopedChannel found(shared_.channel_manager, channel);
  if (found.get() == nullptr) {
    stats.SetLastError(VE_CHANNEL_NOT_VALID, kTraceError, "failed to locate channel");
    return -1;
  }
  found.get()->ReceivedRTCPPacket(data, static_cast<int>(length),
                                  static_cast<uint32_t>(TickTime::MillisecondTimestamp()));
  return 0;
}

void VoERTP_RTCPImpl::GetRtpStatistics(int channel, RtpStatistics &statistics) {
  voe::ScopedChannel found(shared_.channel_manager, channel);
  if (found.get() != nullptr)
    found.get()->GetRtpStatistics(statistics);
}

} // namespace webrtc
