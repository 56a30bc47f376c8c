/*
 * Passes received RTP and RTCP packets to a channel and reads that channel's RTP statistics. Both
 * packet methods go through one helper and differ in the least length, the error text and the
 * channel method they name. The statistics call skips the helper.
 */
#include "audio/voice_engine/voe_rtp_rtcp_impl.h"

#include "audio/voice_engine/voe_errors.h"
#include "base/tick_time.h"

namespace webrtc {

namespace {

// No RTCP packet is shorter than its 4-byte header, no RTP packet than its 12-byte fixed header.
constexpr unsigned int kMinRtcpLength = 4;
constexpr unsigned int kMinRtpLength = 12;
// Larger than any packet a transport delivers; keeps the length within the RTP module's 16 bits.
constexpr unsigned int kMaxPacketLength = 65535;

} // namespace

int VoERTP_RTCPImpl::DeliverPacket(int channel, const void *data, unsigned int length,
                                   unsigned int min_length, const char *length_error,
                                   PacketEntry entry) {
  voe::Statistics &stats = shared_.statistics;
  if (!stats.Initialized()) {
    stats.SetLastError(VE_NOT_INITED, kTraceError, nullptr);
    return -1;
  }
  // Tested before the channel lookup, so a bad packet for an unknown channel reports the packet.
  // Both bounds are inclusive: 4 bytes of RTCP pass and 3 do not.
  if (data == nullptr || length < min_length || length > kMaxPacketLength) {
    stats.SetLastError(VE_INVALID_PACKET, kTraceError, length_error);
    return -1;
  }
  voe::ScopedChannel found(shared_.channel_manager, channel);
  if (found.get() == nullptr) {
    stats.SetLastError(VE_CHANNEL_NOT_VALID, kTraceError, "failed to locate channel");
    return -1;
  }
  (found.get()->*entry)(data, static_cast<int>(length),
                        static_cast<uint32_t>(TickTime::MillisecondTimestamp()));
  // Zero means the packet was handed over; what the channel method returned is not passed on.
  return 0;
}

int VoERTP_RTCPImpl::ReceivedRTCPPacket(int channel, const void *data, unsigned int length) {
  return DeliverPacket(channel, data, length, kMinRtcpLength,
                       "ReceivedRTCPPacket() invalid packet length",
                       &voe::Channel::ReceivedRTCPPacket);
}

int VoERTP_RTCPImpl::ReceivedRTPPacket(int channel, const void *data, unsigned int length) {
  return DeliverPacket(channel, data, length, kMinRtpLength,
                       "ReceivedRTPPacket() invalid packet length",
                       &voe::Channel::ReceivedRTPPacket);
}

void VoERTP_RTCPImpl::GetRtpStatistics(int channel, BwEstimatorStatisticReport &statistics) {
  voe::ScopedChannel found(shared_.channel_manager, channel);
  // An unknown channel is passed over silently, with no error code, and this method does not ask
  // for Init either.
  if (found.get() != nullptr)
    found.get()->GetRtpStatistics(statistics);
}

} // namespace webrtc
