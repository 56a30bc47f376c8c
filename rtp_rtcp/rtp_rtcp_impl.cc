#include "rtp_rtcp/rtp_rtcp_impl.h"

#include <algorithm>
#include <cstring>

#include "audio/coding/audio_codec_table.h"
#include "rtp_rtcp/rtp_rtcp_mgr_impl.h"
#include "rtp_rtcp/rtp_utility.h"
#include "rtp_rtcp/thread_call.h"

namespace webrtc {
namespace {

constexpr uint16_t kMinRtpPacket = 8;
// The APP name of the transport feedback reports, which are not the channel's.
constexpr uint32_t kFeedbackAppName = 3;

} // namespace

RtpRtcpImpl::RtpRtcpImpl(int32_t id, bool audio, RtpRtcpMgrImpl *manager)
    : owner_(talk_base::Thread::Current()), clock_(Clock::GetRealTimeClock()), id_(id),
      audio_(audio), manager_(manager), rtp_sender_(id, audio, clock_),
      rtp_receiver_(audio, clock_), rtcp_sender_(id, audio, clock_, &rtp_sender_, &rtp_receiver_),
      rtcp_receiver_(clock_, &rtcp_sender_) {
  TakeOwnSsrc();
  RegisterPayloads();
}

RtpRtcpImpl::~RtpRtcpImpl() = default;

void RtpRtcpImpl::RegisterPayloads() {
  for (int row = 0; row < kAudioCodecRowCount && audio_; ++row) {
    const CodecDescription &codec = CodecRow(row)->codec;
    const char *name = codec.plname;
    if (!PayloadNameEquals(name, "RED") && !PayloadNameEquals(name, "cn") &&
        !PayloadNameEquals(name, "telephone-event"))
      rtp_sender_.RegisterPayload(name, static_cast<int8_t>(codec.pltype),
                                  static_cast<uint32_t>(codec.plfreq));
    rtp_receiver_.AddReceivePayload(name, static_cast<uint8_t>(codec.pltype), codec.plfreq,
                                    static_cast<uint8_t>(codec.channels),
                                    codec.rate < 0 ? 0 : codec.rate);
  }
  if (!audio_) {
    rtp_sender_.RegisterPayload("VP8", 120, 90000);
    rtp_sender_.RegisterPayload("H264", 122, 90000);
    rtp_receiver_.AddReceivePayload("VP8", 120, 90000, 1, 0);
    rtp_receiver_.AddReceivePayload("H264", 122, 90000, 1, 0);
  }
}

void RtpRtcpImpl::TakeOwnSsrc() {
  rtcp_sender_.SetSSRC(rtp_sender_.SSRC());
  rtcp_receiver_.SetSSRC(rtp_sender_.SSRC());
}

void RtpRtcpImpl::OnMessage(talk_base::Message *message) {
  static_cast<ThreadCallData *>(message->pdata)->work();
}

int32_t RtpRtcpImpl::RegisterAudioChannelFeedback(RtpAudioChannelFeedback *feedback) {
  RunOnThread(owner_, this, kRegisterAudioFeedback, [&] { audio_feedback_ = feedback; });
  return 0;
}

int32_t RtpRtcpImpl::RegisterTransport(Transport *transport) {
  RunOnThread(owner_, this, kRegisterTransport, [&] {
    rtp_sender_.RegisterTransport(transport);
    rtcp_sender_.RegisterTransport(transport);
  });
  return 0;
}

int32_t RtpRtcpImpl::SetSendingStatus(bool sending) {
  RunOnThread(owner_, this, kSetSendingStatus, [&] {
    if (rtcp_sender_.Sending() == sending)
      return;
    rtcp_sender_.SetSending(sending);
    rtp_sender_.SetSendingStatus(sending);
    collision_handled_ = false;
    TakeOwnSsrc(); // new after a stop
    if (!sending)
      rtp_sender_.ResetCounters();
    manager_->UpdateSendingState(id_, sending);
  });
  return 0;
}

int32_t RtpRtcpImpl::SendTelephoneEvent(uint8_t event, uint16_t length_ms, uint8_t level) {
  int32_t result = -1;
  RunOnThread(owner_, this, kSendTelephoneEvent,
              [&] { result = rtp_sender_.SendTelephoneEvent(event, length_ms, level); });
  return result;
}

int32_t RtpRtcpImpl::SetMode(uint32_t mask) {
  RunOnThread(owner_, this, kSetMode, [&] { mode_mask_ = mask; });
  return 0;
}

void RtpRtcpImpl::GetStatistics(RtpStatistics &statistics) {
  RunOnThread(owner_, this, kGetStatistics, [&] {
    statistics.packets_sent = rtp_sender_.PacketCount();
    statistics.bytes_sent = rtp_sender_.PayloadByteCount();
    statistics.packets_received = rtp_receiver_.ReceivedPackets();
    statistics.bytes_received = rtp_receiver_.ReceivedPayloadBytes();
    statistics.jitter = rtp_receiver_.Jitter();
  });
}

int32_t RtpRtcpImpl::SelectSendPayloadType(int8_t payload_type) {
  return rtp_sender_.SetSendPayloadType(payload_type);
}

int32_t RtpRtcpImpl::SendPacket(const uint8_t *packet, size_t length) {
  return rtp_sender_.SendToNetwork(packet, length);
}

void RtpRtcpImpl::Process(uint32_t now_ms) {
  rtp_sender_.Process(now_ms);
  if (rtcp_sender_.TimeToSendReport(now_ms))
    rtcp_sender_.SendRTCP(kRtcpReport);
}

void RtpRtcpImpl::HandleNewRemoteSsrc(uint32_t remote_ssrc) {
  rtcp_sender_.SetRemoteSSRC(remote_ssrc);
  rtcp_receiver_.SetRemoteSSRC(remote_ssrc);
  if (remote_ssrc != rtp_sender_.SSRC() || collision_handled_)
    return;
  // The peer picked our SSRC: say goodbye under the old one and go on under a new one.
  collision_handled_ = true;
  rtp_sender_.ChangeSSRC();
  rtcp_sender_.SendRTCP(kRtcpBye);
  TakeOwnSsrc();
}

bool RtpRtcpImpl::HandleRtcp(const uint8_t *packet, size_t length, uint32_t arrival_ms,
                             RtcpPacketInformation *information) {
  if (rtcp_receiver_.IncomingRTCPPacket(packet, length, information, arrival_ms) != 0)
    return false;
  const bool update = information->report_block && audio_;
  if (information->flags & kRtcpInfoSenderReportRequest)
    rtcp_sender_.SendRTCP(kRtcpReportRequested);
  if ((information->flags & kRtcpInfoNack) && information->nack_count > 0) {
    uint16_t average_rtt = 0;
    rtcp_receiver_.GetRtt(nullptr, &average_rtt, nullptr, nullptr);
    rtp_sender_.OnReceivedNack(information->nack_count, information->nack_list, average_rtt);
  }
  if ((information->flags & kRtcpInfoApp) && information->app_name != kFeedbackAppName && audio_ &&
      audio_feedback_) {
    // The channel reads the name with its first byte lowest.
    const uint32_t name = information->app_name;
    const uint32_t first_byte_lowest =
        (name >> 24) | ((name >> 8) & 0xFF00) | ((name << 8) & 0xFF0000) | (name << 24);
    const std::vector<uint8_t> &data = information->app_data;
    audio_feedback_->OnAudioFeedback(information->app_subtype, first_byte_lowest,
                                     data.empty() ? nullptr : data.data(),
                                     static_cast<uint16_t>(std::min<size_t>(data.size(), 0xFFFF)));
  }
  if (update)
    manager_->OnNetworkUpdate(arrival_ms);
  return true;
}

int32_t RtpRtcpImpl::IncomingPacket(const uint8_t *packet, uint16_t length, uint32_t arrival_ms,
                                    bool *remote_changed, WebRtcRTPHeader *header,
                                    const uint8_t **payload, uint32_t *payload_length,
                                    NTPTimers *timing, bool *sender_report_received) {
  int32_t result = -1;
  RunOnThread(owner_, this, kIncomingPacket, [&] {
    *remote_changed = false;
    *payload = nullptr;
    *payload_length = 0;
    *sender_report_received = false;
    if (packet == nullptr || length < kMinRtpPacket)
      return;
    bool valid_rtp = false;
    if (IsRtcpPacket(packet, length, &valid_rtp, header)) {
      RtcpPacketInformation information;
      if (packet[0] < 0x80 || packet[0] > 0xBF ||
          !HandleRtcp(packet, length, arrival_ms, &information))
        return;
      if ((information.flags & kRtcpInfoSenderReport) && rtcp_receiver_.GetSenderInfo(timing) == 0)
        *sender_report_received = true;
      result = 0;
      return;
    }
    if (!valid_rtp)
      return;
    uint16_t minimum_rtt = 0;
    rtcp_receiver_.GetRtt(nullptr, nullptr, &minimum_rtt, nullptr);
    bool ssrc_changed = false;
    bool payload_changed = false;
    size_t delivered = 0;
    if (rtp_receiver_.ReceivePacket(header, packet, length, minimum_rtt, arrival_ms, &ssrc_changed,
                                    &payload_changed, payload, &delivered) != 0)
      return;
    if (ssrc_changed)
      HandleNewRemoteSsrc(header->ssrc);
    *remote_changed = ssrc_changed;
    *payload_length = static_cast<uint32_t>(delivered);
    result = 0;
  });
  return result;
}

int32_t RtpRtcpImpl::IncomingRtcpPacket(const uint8_t *packet, int length, uint32_t now_ms,
                                        RtcpTimingBlock *timing, bool *has_timing,
                                        bool *timing_invalid, RtcpReceiveReport *report,
                                        bool *has_report) {
  int32_t result = -1;
  RunOnThread(owner_, this, kIncomingPacket, [&] {
    *has_timing = *timing_invalid = *has_report = false;
    if (packet == nullptr || length < kMinRtpPacket || packet[0] < 0x80 || packet[0] > 0xBF)
      return;
    const uint32_t remote_before = rtcp_receiver_.RemoteSSRC();
    RtcpPacketInformation information;
    if (!HandleRtcp(packet, static_cast<size_t>(length), now_ms, &information))
      return;
    result = 0;
    // Timing kept from an earlier sender no longer holds once it said goodbye.
    if ((information.flags & kRtcpInfoBye) || rtcp_receiver_.RemoteSSRC() != remote_before)
      *timing_invalid = true;
    NTPTimers timers;
    if (!(information.flags & kRtcpInfoSenderReport) || rtcp_receiver_.GetSenderInfo(&timers) != 0)
      return;
    static_assert(sizeof(timers) == sizeof(timing->bytes), "the timing block is the record");
    std::memcpy(timing->bytes, &timers, sizeof(timers));
    *has_timing = true;
    report->ntp_seconds = timers.sender_seconds;
    report->ntp_fraction = timers.sender_fraction;
    report->rtp_timestamp = rtcp_receiver_.SenderReportRtpTimestamp();
    uint16_t rtt = 0;
    rtcp_receiver_.GetRtt(&rtt, nullptr, nullptr, nullptr);
    report->round_trip_ms = rtt;
    *has_report = true;
  });
  return result;
}

} // namespace webrtc
