/*
 * Takes each packet through fixed steps: ReceivePacket checks the body length and payload type,
 * restarts the counts when the stream or codec changed, judges whether the packet is a resend,
 * updates Statistics and then parses the body. Codecs have to be registered through
 * AddReceivePayload first, or their packets are refused. Each packet is judged against the
 * sequence, timestamp and arrival values left by earlier ones, so the order of the steps matters.
 * ReportFigures reads the same Statistics and closes an interval on each successful call.
 */
#include "rtp_rtcp/rtp_receiver.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "rtp_rtcp/rtp_receiver_video.h"
#include "rtp_rtcp/rtp_utility.h"

namespace webrtc {
namespace {

constexpr uint32_t kVideoFrequency = 90000;
// How far below the highest sequence number a packet still counts as a late one of this
// stream rather than a restart of the sender.
constexpr int kLateWindow = 256;
// Timestamp jumps beyond 5 s of video time are not jitter.
constexpr int32_t kMaxJitterStep = 450000;
constexpr int kDuplicateCheckDistance = 40;

// RFC 5761: payload types that would make RTP look like RTCP on a shared port.
bool IsReservedPayloadType(uint8_t payload_type) {
  // With the marker bit set, RTP's second byte is 128 plus the payload type, so type 72 gives 200,
  // the number of an RTCP sender report.
  return payload_type == 64 || payload_type == 65 || (payload_type >= 72 && payload_type <= 79) ||
         payload_type == 81;
}

// A rate of 0 matches any other: 0 against 64000 agrees, 32000 against 64000 does not.
bool RatesMatch(int32_t a, int32_t b) { return a == b || a == 0 || b == 0; }

} // namespace

// Video is handled by free functions, so audio_part_ is null exactly when audio_ is false.
RTPReceiver::RTPReceiver(bool audio, Clock *clock)
    : clock_(clock), audio_(audio),
      audio_part_(audio ? std::make_unique<RTPReceiverAudio>() : nullptr) {}

RTPReceiver::~RTPReceiver() = default;

// The registry, the cached codec, the RED type and the audio part's event and comfort-noise types
// all stem from the same registrations, so they are cleared together.
void RTPReceiver::ResetReceiver() {
  statistics_ = Statistics();
  last_receive_ms_ = 0;
  last_payload_length_ = 0;
  last_payload_type_ = kNoPayloadType;
  last_codec_ = RtpCodecInfo();
  red_payload_type_ = kNoPayloadType;
  payloads_.clear();
  if (audio_part_)
    audio_part_->Reset();
}

void RTPReceiver::ResetStatistics() {
  // Without the kept SSRC, the next packet of the same stream would look like a new stream.
  const uint32_t ssrc = statistics_.last_ssrc;
  statistics_ = Statistics();
  statistics_.last_ssrc = ssrc;
}

int32_t RTPReceiver::StreamFrequency() const {
  return audio_part_ ? audio_part_->CurrentFrequency() : static_cast<int32_t>(kVideoFrequency);
}

int32_t RTPReceiver::AddReceivePayload(const char *name, uint8_t payload_type, int32_t frequency,
                                       uint8_t channels, int32_t rate) {
  if (name == nullptr || IsReservedPayloadType(payload_type))
    return -1;
  // Rewrites frequency and channels in place, so the comparisons and the record below use the
  // adjusted values, such as 1 channel for Opus offered with 2.
  if (audio_ && !RTPReceiverAudio::StreamFormat(name, &frequency, &channels))
    return -1;
  auto registered = payloads_.find(payload_type);
  if (registered != payloads_.end()) {
    RtpPayload &payload = *registered->second;
    if (!PayloadNameEquals(payload.name, name))
      return -1;
    if (!audio_)
      return payload.audio ? -1 : 0;
    if (!payload.audio || payload.codec.frequency != frequency ||
        payload.codec.channels != channels || !RatesMatch(payload.codec.rate, rate))
      return -1;
    payload.codec.rate = rate;
    return 0;
  }

  const bool red = PayloadNameStartsWith(name, "red");
  if (audio_) {
    // One codec, one payload type: a codec registered again under a new type leaves its old one.
    for (auto it = payloads_.begin(); it != payloads_.end(); ++it) {
      const RtpPayload &payload = *it->second;
      if (!PayloadNameEquals(payload.name, name))
        continue;
      const bool same_red = !payload.audio && red;
      const bool same_codec = payload.audio && payload.codec.frequency == frequency &&
                              payload.codec.channels == channels &&
                              RatesMatch(payload.codec.rate, rate);
      if (same_red || same_codec) {
        if (it->first == red_payload_type_)
          red_payload_type_ = kNoPayloadType;
        // Erasing invalidates both `it` and the `payload` reference, so the loop must stop at
        // once.
        payloads_.erase(it);
        break;
      }
    }
  }

  std::unique_ptr<RtpPayload> payload;
  if (red) {
    // RED wraps codecs and is none itself, so neither codec factory builds its record. This check
    // bounds the strcpy below and leaves room for the terminator.
    if (std::strlen(name) >= sizeof(payload->name))
      return -1;
    payload = std::make_unique<RtpPayload>();
    std::strcpy(payload->name, name);
  } else if (audio_) {
    payload = audio_part_->MakeAudioPayload(name, payload_type, frequency, channels, rate);
  } else {
    payload = MakeVideoPayload(name);
  }
  if (!payload)
    return -1;
  if (red)
    red_payload_type_ = payload_type;
  payloads_[payload_type] = std::move(payload);
  // Drops the cached codec, so the next codec packet consults the registry. That lookup reports a
  // payload change, which makes ReceivePacket restart the counts.
  last_payload_type_ = kNoPayloadType;
  return 0;
}

// With a highest of 1000, 1001 is in order, 744 to 1000 are late or duplicate, and 743 lies more
// than 256 behind, so it passes as a restart. Around the wrap, 2 after 65535 is in order and 65530
// after 10 is late.
bool RTPReceiver::InOrder(uint16_t sequence) const {
  const int highest = statistics_.highest_sequence;
  const int s = sequence;
  if (s <= highest) {
    const bool across_wrap = highest > 0xFF00 && s < 0xFF;
    return across_wrap || s < highest - kLateWindow;
  }
  const bool across_wrap = s > 0xFF00 && highest < 0xFF;
  return !across_wrap || s < highest - kLateWindow;
}

bool RTPReceiver::CheckPayloadType(const WebRtcRTPHeader &header, const uint8_t *payload,
                                   uint8_t *payload_type, bool *red, RtpCodecInfo *codec,
                                   bool *payload_changed) {
  *payload_type = header.payload_type;
  *red = false;
  // ReceivePacket has already returned for an empty body, so byte 0 can be read. From here on the
  // inner type counts, so a codec wrapped in RED hits the same cache entry as when it comes bare.
  if (red_payload_type_ != kNoPayloadType && *payload_type == red_payload_type_) {
    *red = true;
    *payload_type = payload[0] & 0x7F;
  }
  if (*payload_type == last_payload_type_) {
    *codec = last_codec_;
    return true;
  }
  if (audio_) {
    // Events and comfort noise come between the codec's packets: they change neither the
    // cached codec nor the stream's statistics.
    int32_t comfort_noise_frequency = 0;
    if (audio_part_->IsTelephoneEventType(*payload_type) ||
        audio_part_->IsComfortNoiseType(*payload_type, &comfort_noise_frequency)) {
      *codec = RtpCodecInfo();
      // This is 0 for telephone events, which set no clock rate.
      codec->frequency = comfort_noise_frequency;
      *red = false;
      return true;
    }
  }
  auto registered = payloads_.find(*payload_type);
  if (registered == payloads_.end())
    return false;
  *payload_changed = true;
  *codec = registered->second->codec;
  last_codec_ = *codec;
  last_payload_type_ = *payload_type;
  return true;
}

int64_t RTPReceiver::TrailMs(const WebRtcRTPHeader &header, uint32_t now_ms) const {
  // The -1 lies below the bounds of both callers, so a packet in order is not taken for a resend.
  if (InOrder(header.sequence_number))
    return -1;
  // The timestamp step in ms at the stream's own clock rate.
  const int32_t units_per_ms = audio_ ? std::max(1, StreamFrequency() / 1000) : 90;
  // For video, a stamp 3000 units before the last one gives -33 ms; arriving 10 ms after the last
  // packet, it trails by 10 + 33 = 43 ms. The signed cast keeps the step right across a timestamp
  // wrap.
  const int64_t timestamp_step_ms =
      static_cast<int32_t>(header.timestamp - statistics_.last_timestamp) / units_per_ms;
  const int32_t since_last_ms = static_cast<int32_t>(now_ms - last_receive_ms_);
  return std::max<int64_t>(0, since_last_ms - timestamp_step_ms);
}

bool RTPReceiver::IsRetransmission(const WebRtcRTPHeader &header, uint16_t rtt_ms,
                                   uint32_t now_ms) const {
  // Without a round trip there is no telling a resend from a reordered packet: reordered.
  if (rtt_ms == 0)
    return false;
  // At a round trip of 100 ms the bound is 34, so a trail of 43 ms is a resend here, while
  // CameByResend asks for more than the whole 100.
  return TrailMs(header, now_ms) > rtt_ms / 3 + 1;
}

bool RTPReceiver::CameByResend(const WebRtcRTPHeader &header, uint16_t round_trip_ms,
                               uint32_t now_ms) const {
  // Before the first packet, or for another SSRC, the stored sequence and timestamp say nothing
  // about this header.
  if (!statistics_.started || round_trip_ms == 0 || header.ssrc != statistics_.last_ssrc)
    return false;
  return TrailMs(header, now_ms) > round_trip_ms;
}

void RTPReceiver::UpdateStatistics(const WebRtcRTPHeader &header, size_t payload_length, bool old) {
  Statistics &s = statistics_;
  const uint64_t ntp = clock_->CurrentNtp();
  const uint32_t arrival = NtpToRtp(static_cast<uint32_t>(ntp >> 32), static_cast<uint32_t>(ntp),
                                    static_cast<uint32_t>(StreamFrequency()));
  s.received_bytes += static_cast<uint32_t>(payload_length);
  if (!s.started) {
    s.started = true;
    s.base_sequence = s.highest_sequence = header.sequence_number;
    s.received_packets = 1;
    s.last_arrival_rtp = arrival;
    return;
  }
  const bool in_order = InOrder(header.sequence_number);
  // Modulo 2^16: if 2 arrives first and 65535 next, the distance is 3 and the base moves back to
  // 65535, so the first report expects four packets. After a report the base is no longer used,
  // hence the `reported` test.
  const uint16_t before_base = static_cast<uint16_t>(s.base_sequence - header.sequence_number);
  if (!in_order && !s.reported && before_base > 0 && before_base <= kLateWindow) {
    // The stream began before its first arrival: a reordered start is neither loss nor surplus.
    if (header.sequence_number > s.base_sequence)
      ++s.cycles; // the start lies before the wrap, the highest after it
    s.base_sequence = header.sequence_number;
  }
  if (in_order) {
    ++s.received_packets;
    // An in-order number below the highest is taken as a wrap; cycles becomes the upper 16 bits of
    // the reported extended number.
    if (header.sequence_number < s.highest_sequence)
      ++s.cycles;
    s.highest_sequence = header.sequence_number;
    // Packets of one video frame share a timestamp, so the gaps between them are no measure of
    // jitter.
    if (header.timestamp != s.last_timestamp && s.received_packets > 1) {
      // In 64 bits: a peer's timestamps may jump anywhere.
      const int64_t transit_change = int64_t{static_cast<int32_t>(arrival - s.last_arrival_rtp)} -
                                     static_cast<int32_t>(header.timestamp - s.last_timestamp);
      // The cap makes the value fit 32 bits, and a capped jump then fails the test below, so it is
      // dropped instead of averaged in.
      const int32_t d =
          static_cast<int32_t>(std::min<int64_t>(std::llabs(transit_change), kMaxJitterStep));
      if (d < kMaxJitterStep) {
        // Moves the estimate a sixteenth of the way, held in sixteenths and rounded by the 8: from
        // 0, a change of 160 units gives a step of 160, which Jitter() reads as 160 >> 4 = 10.
        const int32_t step = ((d << 4) - static_cast<int32_t>(s.jitter_q4) + 8) >> 4;
        s.jitter_q4 = static_cast<uint32_t>(static_cast<int32_t>(s.jitter_q4) + step);
      }
    }
    s.last_arrival_rtp = arrival;
  } else if (old) {
    ++s.retransmitted_packets;
  } else {
    ++s.received_packets;
  }
  // Running mean with weight 1/16: from 12, a 28-byte header without padding gives (180 + 28) >> 4
  // = 13.
  s.average_header_length =
      (15 * s.average_header_length + header.header_length + header.padding_length) >> 4;
}

int32_t RTPReceiver::ReceivePacket(WebRtcRTPHeader *header, const uint8_t *packet, uint16_t length,
                                   uint16_t rtt_ms, uint32_t now_ms, bool *ssrc_changed,
                                   bool *payload_changed, const uint8_t **payload,
                                   size_t *payload_length) {
  *ssrc_changed = false;
  *payload_changed = false;
  *payload = nullptr;
  *payload_length = 0;
  // Signed, so a header and padding longer than the packet show as a negative length instead of
  // wrapping.
  const int body_length = static_cast<int>(length) - header->padding_length - header->header_length;
  if (body_length < 0)
    return -1;
  if (body_length == 0)
    return 0;
  const uint8_t *body = packet + header->header_length;

  uint8_t payload_type = 0;
  bool red = false;
  RtpCodecInfo codec;
  if (!CheckPayloadType(*header, body, &payload_type, &red, &codec, payload_changed))
    return -1;

  Statistics &s = statistics_;
  if (header->ssrc != s.last_ssrc || (s.last_ssrc == 0 && last_payload_type_ == kNoPayloadType)) {
    *ssrc_changed = true;
    s.last_timestamp = 0;
    s.last_sequence = 0;
    if (s.last_ssrc != 0 && payload_type == last_payload_type_)
      *payload_changed = true;
    s.last_ssrc = header->ssrc;
  }
  // The new SSRC is already stored, and ResetStatistics carries it over.
  if (*ssrc_changed || *payload_changed)
    ResetStatistics();

  // Compares with the previous packet's timestamp and receive time, so this and UpdateStatistics
  // must run before those values move below.
  const bool old = IsRetransmission(*header, rtt_ms, now_ms);
  UpdateStatistics(*header, static_cast<size_t>(body_length), old);
  last_receive_ms_ = now_ms;
  last_payload_length_ = static_cast<uint16_t>(body_length);
  // A resend leaves the reference timestamp alone, so later packets are not measured from its old
  // stamp.
  if (!old) {
    s.last_timestamp = header->timestamp;
    s.last_sequence = header->sequence_number;
  }

  const uint8_t **out = payload;
  size_t *out_length = payload_length;
  const int32_t parsed =
      audio_ ? audio_part_->ParseAudioPayload(header, body, static_cast<size_t>(body_length), codec,
                                              red, out, out_length)
             : ParseVideoPayload(header, body, static_cast<size_t>(body_length), codec.video_kind,
                                 red, out, out_length);
  // The packet is already counted, so a refused body empties the output but still returns 0.
  if (parsed != 0) {
    *payload = nullptr;
    *payload_length = 0;
  }
  return 0;
}

int32_t RTPReceiver::ReportFigures(ReceiveReportFigures *figures) {
  Statistics &s = statistics_;
  if (!s.started)
    return -1;
  // One below the base, so that the first packet is expected too: base 100 and highest 109 give
  // 109 - 99 = 10.
  if (!s.reported)
    s.reported_highest = static_cast<uint16_t>(s.base_sequence - 1);
  s.reported = true;
  // Modulo 2^16, so that an interval across the wrap counts right.
  const uint16_t expected = static_cast<uint16_t>(s.highest_sequence - s.reported_highest);
  // Resends count as received, so `lost` may be negative and lower the cumulative loss: 50
  // expected and 53 received give -3.
  const uint32_t received = (s.received_packets - s.reported_received) +
                            (s.retransmitted_packets - s.reported_retransmitted);
  const int32_t lost = static_cast<int32_t>(expected) - static_cast<int32_t>(received);
  s.cumulative_lost += lost;
  uint8_t fraction = 0;
  // Scaled by 255 so that total loss fits the byte: 5 lost of 100 give 1275 / 100 = 12.
  if (expected > 0 && lost > 0 && !s.loss_decreasing)
    fraction = static_cast<uint8_t>(lost * 255 / expected);

  s.reported_received = s.received_packets;
  s.reported_retransmitted = s.retransmitted_packets;
  s.reported_highest = s.highest_sequence;
  s.reported_fraction_lost = fraction;
  s.reported_cumulative_lost = s.cumulative_lost;
  s.reported_extended_highest = (static_cast<uint32_t>(s.cycles) << 16) + s.highest_sequence;
  s.reported_jitter = s.jitter_q4 >> 4;
  figures->fraction_lost = fraction;
  figures->cumulative_lost = s.cumulative_lost;
  figures->extended_highest_sequence = s.reported_extended_highest;
  figures->jitter = s.reported_jitter;

  // Checked once the highest number has moved more than 40. A cumulative loss down from 5 to 2
  // sets the flag, which holds the fraction at 0 in later reports until a check finds a rise; an
  // equal loss leaves the flag as it is.
  if (static_cast<uint16_t>(s.highest_sequence - s.checked_highest) > kDuplicateCheckDistance) {
    if (s.cumulative_lost < s.checked_cumulative_lost)
      s.loss_decreasing = true;
    else if (s.cumulative_lost > s.checked_cumulative_lost)
      s.loss_decreasing = false;
    s.checked_highest = s.highest_sequence;
    s.checked_cumulative_lost = s.cumulative_lost;
  }
  return 0;
}

} // namespace webrtc
