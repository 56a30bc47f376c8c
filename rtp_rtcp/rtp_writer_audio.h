// Turns one encoded audio frame into its RTP packet: the frame alone, or an RFC 2198 RED packet
// that also carries the previous frame. Owned by the audio RTP/RTCP manager; its thread only.
#ifndef RTP_RTCP_RTP_WRITER_AUDIO_H_
#define RTP_RTCP_RTP_WRITER_AUDIO_H_

#include <cstddef>
#include <cstdint>

#include "media/rtp_fragmentation_header.h"
#include "rtp_rtcp/rtp_packet_record.h"

namespace webrtc {

class RtpWriterAudio {
public:
  static constexpr uint8_t kRedPayloadType = 127;

  RtpWriterAudio() = default;
  virtual ~RtpWriterAudio() = default;

  // Appends the frame's packet to `packets`. `length` is the frame's (with fragments, their
  // sum); the fragments lie anywhere in the `data_size` bytes at `data` (the coding module keeps
  // the previous frame far behind the current one). A fragmentation header of more than one
  // fragment asks for RED (fragment 0 the frame, fragment 1 the previous one) and sets
  // `payload_type` to 127. An empty frame writes nothing and is 0 only for frame type 0. On -1
  // (packet larger than `max_payload`, a fragment outside the data, a redundant block over 1023
  // bytes) nothing is appended and the previous frame's time is kept.
  int32_t Write(int frame_type, uint8_t *payload_type, uint32_t timestamp, const uint8_t *data,
                size_t length, size_t data_size, const RTPFragmentationHeader *fragmentation,
                size_t max_payload, RtpPacketList *packets);

private:
  uint32_t previous_timestamp_ = 0;
};

} // namespace webrtc

#endif // RTP_RTCP_RTP_WRITER_AUDIO_H_
