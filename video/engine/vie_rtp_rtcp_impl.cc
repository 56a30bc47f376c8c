/*
 * Forwards received packets and statistics queries to the video channel with the given number.
 * Both calls look the channel up under the channel manager's read lock and keep that lock until
 * the channel's own call returns.
 */
#include "video/engine/vie_rtp_rtcp_impl.h"

#include <cstdint>

#include "base/tick_time.h"

namespace webrtc {

int ViERTP_RTCPImpl::Release() { return ReleaseInterface(ref_count_); }

int ViERTP_RTCPImpl::ReceivedRTPPacket(int channel, const void *data, unsigned length) {
  ViEChannelManager &manager = shared_.channel_manager();
  ReadLockScoped read(manager.lock());
  ViEChannel *vie_channel = manager.GetChannel(channel);
  // The only failure reported: a null, empty or over-long packet for a known channel is dropped
  // and still answers 0.
  if (vie_channel == nullptr)
    return -1;
  // Nothing larger fits a datagram; the module reads lengths as 16 bits.
  if (data != nullptr && length > 0 && length <= UINT16_MAX)
    vie_channel->ReceivedPacket(static_cast<const uint8_t *>(data), static_cast<uint16_t>(length),
                                static_cast<uint32_t>(TickTime::MillisecondTimestamp()));
  return 0;
}

void ViERTP_RTCPImpl::GetRtpStatistics(int channel, BwEstimatorStatisticReport &report,
                                       VideoRetransmitStatistics &retransmits) {
  // For an unknown channel both reports keep the caller's values.
  ReadLockScoped read(shared_.channel_manager().lock());
  if (ViEChannel *vie_channel = shared_.channel_manager().GetChannel(channel))
    vie_channel->GetRtpStatistics(report, retransmits);
}

} // namespace webrtc
