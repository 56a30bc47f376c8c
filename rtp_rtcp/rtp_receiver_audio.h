// The audio step of the RTP receiver: knows the telephone-event and comfort-noise payload types,
// consumes RFC 4733 event packets, marks comfort noise, strips a one-block RED header and keeps
// the stream's current clock rate. Owned by its receiver; the module's thread only.
#ifndef RTP_RTCP_RTP_RECEIVER_AUDIO_H_
#define RTP_RTCP_RTP_RECEIVER_AUDIO_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>

#include "media/rtp_header.h"
#include "rtp_rtcp/rtp_payload.h"

namespace webrtc {

class RTPReceiverAudio {
public:
  static constexpr uint8_t kNoPayloadType = 255;

  RTPReceiverAudio() = default;
  virtual ~RTPReceiverAudio() = default;

  // The RTP clock (AudioRtpClockRate) and channel count an audio registration stands for: an Opus
  // description always names 2 channels (RFC 7587) while its packets decode in mono or stereo,
  // so it is one stream to the parser. False for several channels of any other codec, which the
  // parser would refuse packet by packet.
  static bool StreamFormat(const char *name, int32_t *frequency, uint8_t *channels);

  // A registry record for an audio payload; null for a name over 31 characters or a comfort
  // noise rate other than 8, 16 or 32 kHz. Names beginning with "telephone-event" or "cn" make
  // the type the events' or that rate's comfort-noise type.
  std::unique_ptr<RtpPayload> MakeAudioPayload(const char *name, uint8_t payload_type,
                                               int32_t frequency, uint8_t channels, int32_t rate);

  bool IsTelephoneEventType(uint8_t payload_type) const;
  // True for a comfort-noise type, with its rate; remembered as the last comfort-noise type.
  bool IsComfortNoiseType(uint8_t payload_type, int32_t *frequency);
  int32_t CurrentFrequency() const { return current_frequency_; }
  // The event codes that started and have not ended.
  const std::set<uint8_t> &EventsInProgress() const { return events_in_progress_; }

  void Reset();

  // What of `payload` to deliver (`out`, `out_length`; nothing for telephone events), filling
  // the header's audio fields. -1 for a malformed event packet or more than one channel.
  int32_t ParseAudioPayload(WebRtcRTPHeader *header, const uint8_t *payload, size_t length,
                            const RtpCodecInfo &codec, bool red, const uint8_t **out,
                            size_t *out_length);

private:
  int32_t current_frequency_ = 8000;
  uint8_t telephone_event_type_ = kNoPayloadType;
  std::set<uint8_t> events_in_progress_;
  uint8_t comfort_noise_8k_type_ = kNoPayloadType;
  uint8_t comfort_noise_16k_type_ = kNoPayloadType;
  uint8_t comfort_noise_32k_type_ = kNoPayloadType;
  uint8_t last_comfort_noise_type_ = kNoPayloadType;
};

} // namespace webrtc

#endif // RTP_RTCP_RTP_RECEIVER_AUDIO_H_
