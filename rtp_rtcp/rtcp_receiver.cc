#include "rtp_rtcp/rtcp_receiver.h"

#include <algorithm>

#include "rtp_rtcp/rtcp_sender.h"
#include "rtp_rtcp/rtp_utility.h"

namespace webrtc {
namespace {

constexpr uint32_t kSenderTimeoutMs = 6000;
constexpr uint32_t kMinFirSpacingMs = 18;
constexpr float kReferenceIntervalMs = 1200.0f;

uint16_t ClampToU16(int64_t value) {
  return static_cast<uint16_t>(std::clamp<int64_t>(value, 0, 0xFFFF));
}

} // namespace

RTCPReceiver::RTCPReceiver(Clock *clock, RTCPSender *rtcp_sender)
    : clock_(clock), rtcp_sender_(rtcp_sender) {}

void RTCPReceiver::SetRemoteSSRC(uint32_t ssrc) {
  remote_ssrc_ = ssrc;
  have_sender_report_ = false;
  sender_report_ = NTPTimers();
  if (rtcp_sender_)
    rtcp_sender_->SetLastReceivedSenderReport(sender_report_);
}

int32_t RTCPReceiver::GetSenderInfo(NTPTimers *timers) const {
  if (!have_sender_report_)
    return -1;
  *timers = sender_report_;
  return 0;
}

int32_t RTCPReceiver::GetRtt(uint16_t *last, uint16_t *average, uint16_t *minimum,
                             uint16_t *maximum) const {
  auto entry = report_blocks_.find(remote_ssrc_);
  if (entry == report_blocks_.end())
    return -1;
  if (last)
    *last = entry->second.last_rtt;
  if (average)
    *average = entry->second.average_rtt;
  if (minimum)
    *minimum = entry->second.min_rtt;
  if (maximum)
    *maximum = entry->second.max_rtt;
  return 0;
}

uint8_t RTCPReceiver::FractionLost() const {
  auto entry = report_blocks_.find(remote_ssrc_);
  return entry == report_blocks_.end() ? 0 : entry->second.fraction_lost;
}

int32_t RTCPReceiver::DeliveredPacketSpacingMs() const {
  auto entry = report_blocks_.find(remote_ssrc_);
  return entry == report_blocks_.end() ? 0 : entry->second.spacing_ms;
}

uint32_t RTCPReceiver::LastReportArrivalMs() const {
  auto entry = report_blocks_.find(remote_ssrc_);
  return entry == report_blocks_.end() ? 0 : entry->second.arrival_ms;
}

RTCPReceiver::KnownSender &RTCPReceiver::Heard(uint32_t ssrc, uint32_t now_ms) {
  KnownSender &sender = known_senders_[ssrc];
  sender.last_arrival_ms = now_ms;
  return sender;
}

int32_t RTCPReceiver::IncomingRTCPPacket(const uint8_t *packet, size_t length,
                                         RtcpPacketInformation *information, uint32_t now_ms) {
  if (!parser_.Begin(packet, length))
    return -1;
  for (const RtcpElement *element = &parser_.Iterate(); element->kind != RtcpElementKind::kEnd;
       element = &parser_.Iterate()) {
    const RtcpElement &e = *element;
    const bool known = known_senders_.count(e.sender_ssrc) != 0;
    switch (e.kind) {
    case RtcpElementKind::kSenderReport:
    case RtcpElementKind::kReceiverReport:
      Heard(e.sender_ssrc, now_ms);
      if (e.kind == RtcpElementKind::kSenderReport && e.sender_ssrc == remote_ssrc_) {
        information->flags |= kRtcpInfoSenderReport;
        const uint64_t arrival = clock_->CurrentNtp();
        have_sender_report_ = true;
        sender_report_.sender_seconds = e.ntp_seconds;
        sender_report_.sender_fraction = e.ntp_fraction;
        sender_report_.arrival_seconds = static_cast<uint32_t>(arrival >> 32);
        sender_report_.arrival_fraction = static_cast<uint32_t>(arrival);
        sender_report_rtp_timestamp_ = e.rtp_timestamp;
        sender_report_packets_ = e.packet_count;
        sender_report_octets_ = e.octet_count;
        if (rtcp_sender_)
          rtcp_sender_->SetLastReceivedSenderReport(sender_report_);
      } else {
        information->flags |= kRtcpInfoReceiverReport;
      }
      break;
    case RtcpElementKind::kReportBlock:
      HandleReportBlock(e, information, now_ms);
      break;
    case RtcpElementKind::kBye:
      if (e.sender_ssrc == remote_ssrc_)
        information->flags |= kRtcpInfoBye;
      report_blocks_.erase(e.sender_ssrc);
      known_senders_.erase(e.sender_ssrc);
      break;
    case RtcpElementKind::kNack:
      if (e.media_ssrc == ssrc_) {
        if (!known)
          Heard(e.sender_ssrc, now_ms);
        HandleNack(e, information);
      }
      break;
    case RtcpElementKind::kPli:
      if (e.media_ssrc == ssrc_ && known)
        information->flags |= kRtcpInfoPli;
      break;
    case RtcpElementKind::kRpsi:
      if (known) {
        information->flags |= kRtcpInfoRpsi;
        if (e.rpsi_bits % 8 == 0) {
          uint64_t picture_id = 0;
          for (size_t i = 0; i < e.rpsi_bits / 8; ++i)
            picture_id = (picture_id << 7) | (e.data[i] & 0x7F);
          information->rpsi_picture_id = picture_id;
        }
      }
      break;
    case RtcpElementKind::kSli:
      if (known) {
        information->flags |= kRtcpInfoSli;
        information->sli_picture_id = e.sli_picture_id;
      }
      break;
    case RtcpElementKind::kRemb:
      information->flags |= kRtcpInfoRemb;
      information->remb_bitrate = e.bitrate;
      break;
    case RtcpElementKind::kFir:
      if (known && e.media_ssrc == ssrc_) {
        KnownSender &sender = known_senders_[e.sender_ssrc];
        if (e.fir_sequence != sender.last_fir_sequence &&
            now_ms - sender.last_fir_ms >= kMinFirSpacingMs) {
          sender.last_fir_sequence = e.fir_sequence;
          sender.last_fir_ms = now_ms;
          information->flags |= kRtcpInfoFir;
        }
      }
      break;
    case RtcpElementKind::kSenderReportRequest:
      information->flags |= kRtcpInfoSenderReportRequest;
      break;
    case RtcpElementKind::kVoipMetrics:
      if (e.media_ssrc == ssrc_)
        information->flags |= kRtcpInfoVoipMetrics;
      break;
    case RtcpElementKind::kApp:
      information->flags |= kRtcpInfoApp;
      information->app_subtype = e.app_subtype;
      information->app_name = e.app_name;
      break;
    case RtcpElementKind::kAppData:
      information->app_data.insert(information->app_data.end(), e.data, e.data + e.data_length);
      break;
    default:
      break;
    }
  }
  for (auto it = known_senders_.begin(); it != known_senders_.end();) {
    if (now_ms - it->second.last_arrival_ms > kSenderTimeoutMs)
      it = known_senders_.erase(it);
    else
      ++it;
  }
  return 0;
}

void RTCPReceiver::HandleNack(const RtcpElement &item, RtcpPacketInformation *information) {
  information->flags |= kRtcpInfoNack;
  auto add = [information](uint16_t sequence) {
    if (information->nack_count < RtcpPacketInformation::kMaxNackItems)
      information->nack_list[information->nack_count++] = sequence;
  };
  add(item.pid);
  for (int bit = 0; bit < 16; ++bit) {
    if (item.blp & (1u << bit))
      add(static_cast<uint16_t>(item.pid + bit + 1));
  }
}

void RTCPReceiver::HandleReportBlock(const RtcpElement &block, RtcpPacketInformation *information,
                                     uint32_t now_ms) {
  if (ssrc_ != 0 && block.report_count > 1 && block.media_ssrc != ssrc_)
    return;
  ReportBlockEntry &entry = report_blocks_[block.sender_ssrc];
  if (ssrc_ == 0 || block.media_ssrc != ssrc_)
    return;
  entry.largest_jitter = std::max(entry.largest_jitter, block.jitter);
  entry.fraction_lost = block.fraction_lost;

  uint16_t rtt = 0;
  const uint32_t sent_ms = rtcp_sender_ ? rtcp_sender_->SendTimeOfReport(block.last_sr) : 0;
  if (sent_ms != 0) {
    const uint64_t ntp = clock_->CurrentNtp();
    const double now_ntp_ms = static_cast<double>(ntp >> 32) * 1000.0 +
                              static_cast<double>(static_cast<uint32_t>(ntp)) / 4294967.296 + 0.5;
    const uint32_t now32 = static_cast<uint32_t>(static_cast<uint64_t>(now_ntp_ms));
    const uint32_t delay_ms =
        static_cast<uint32_t>(static_cast<uint64_t>(block.delay_since_last_sr) * 1000 / 65536);
    const int64_t measured = static_cast<int32_t>(now32 - delay_ms - sent_ms);
    rtt = ClampToU16(std::max<int64_t>(measured, 1));
    entry.last_rtt = rtt;
    if (entry.rtt_samples == 0 || rtt < entry.min_rtt)
      entry.min_rtt = rtt;
    entry.max_rtt = std::max(entry.max_rtt, rtt);
    if (entry.rtt_samples == 0) {
      entry.average_rtt = rtt;
    } else {
      const float n = static_cast<float>(entry.rtt_samples);
      entry.average_rtt = ClampToU16(
          static_cast<int64_t>(n / (n + 1) * entry.average_rtt + 1 / (n + 1) * rtt + 0.5f));
    }
    ++entry.rtt_samples;
    entry.spacing_ms = UpdateSpacing(block, now_ms);
    entry.arrival_ms = now_ms;
  }
  information->report_block = true;
  information->fraction_lost = block.fraction_lost;
  information->rtt_ms = rtt;
  information->extended_highest_sequence = block.extended_highest_sequence;
}

int32_t RTCPReceiver::UpdateSpacing(const RtcpElement &block, uint32_t now_ms) {
  SpacingState &s = spacing_;
  const ReportBlockEntry &entry = report_blocks_[block.sender_ssrc];
  if (s.last_extended_highest == 0) {
    s.last_extended_highest = block.extended_highest_sequence;
    s.last_report_ms = now_ms;
    s.last_cumulative_lost = block.cumulative_lost;
    s.interval = kReferenceIntervalMs;
    s.packets = 60;
    s.spacing = 20;
    s.lost = 0;
    return 0;
  }
  if (block.extended_highest_sequence < s.last_extended_highest)
    return entry.spacing_ms;

  const uint32_t elapsed = now_ms == s.last_report_ms ? 1 : now_ms - s.last_report_ms;
  const float v = static_cast<float>(elapsed);
  uint32_t lost_diff = (block.cumulative_lost - s.last_cumulative_lost) & 0xFFFFFF;
  if (lost_diff & 0x800000)
    lost_diff = 0; // the peer's count went down
  const float lost = static_cast<float>(lost_diff);
  int64_t expected = static_cast<int64_t>(block.extended_highest_sequence) -
                     static_cast<int64_t>(s.last_extended_highest);
  float &w = s.interval;
  float &F = s.packets;
  float &I = s.spacing;
  float &G = s.lost;

  int32_t spacing = 0;
  const bool long_gap = v - w > 3 * w;
  if (long_gap && (lost > 3 * G * v / w || v * F / w > 3.0f * static_cast<float>(expected))) {
    spacing = 0;
  } else {
    G -= (G - lost * w / v) / 2;
    G = std::max(G, 0.0f);
    if (G * 100 / F > 10)
      expected -= static_cast<int64_t>(G);
    if (expected < 1) {
      spacing = static_cast<int32_t>(I) + 10;
    } else {
      const float h = std::max(1.0f, v / kReferenceIntervalMs);
      w -= (w - v / h) / 2;
      F -= (F - static_cast<float>(expected) / h) / 2;
      F = std::max(F, 1.0f);
      I -= static_cast<float>(static_cast<int32_t>((I - w / F) / 2));
      const int64_t m = std::max<int64_t>(1, static_cast<int64_t>(elapsed) / expected);
      if (I > static_cast<float>(m + 10)) {
        spacing = static_cast<int32_t>(m);
        F = kReferenceIntervalMs / static_cast<float>(m);
        I = static_cast<float>(m);
        w = kReferenceIntervalMs;
      } else {
        spacing = static_cast<int32_t>(std::min(I, 0.3f * static_cast<float>(m) + 0.7f * I));
      }
    }
  }
  s.last_extended_highest = block.extended_highest_sequence;
  s.last_report_ms = now_ms;
  if (lost_diff > 0)
    s.last_cumulative_lost = block.cumulative_lost;
  return spacing;
}

} // namespace webrtc
