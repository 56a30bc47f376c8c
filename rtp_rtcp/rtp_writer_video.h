// Turns one encoded video frame into its RTP packets: H.264 per RFC 6184 (single NAL unit and
// FU-A packets) or VP8 per RFC 7741, each packet with a one-word header extension that carries
// the frame's picture id and flags. Owned by the video RTP/RTCP manager; its thread only.
#ifndef RTP_RTCP_RTP_WRITER_VIDEO_H_
#define RTP_RTCP_RTP_WRITER_VIDEO_H_

#include <cstddef>
#include <cstdint>

#include "media/encoded_frame_info.h"
#include "media/rtp_fragmentation_header.h"
#include "rtp_rtcp/rtp_packet_record.h"

namespace webrtc {

class RtpWriterVideo {
public:
  static constexpr uint8_t kVp8PayloadType = 120;
  static constexpr uint8_t kH264PayloadType = 122;
  // The extension profile of H.264 packets; VP8 packets carry profile 0.
  static constexpr uint16_t kH264ExtensionProfile = 0xBEEB;
  // RTP header and extension in front of every payload.
  static constexpr size_t kHeaderAndExtensionLength = 20;

  RtpWriterVideo() = default;
  virtual ~RtpWriterVideo() = default;

  // Appends the frame's packets to `packets`, none longer than `max_payload` (the RTP header
  // included), the marker on the last. H.264 frames are Annex-B byte streams; a VP8 frame's
  // partitions are the fragments of `fragmentation` (one partition without it). On -1 (another
  // payload type, an empty frame, no NAL unit, partitions outside the frame, no room for a
  // payload byte) nothing is appended.
  int32_t Write(uint8_t payload_type, const uint8_t *data, size_t length,
                const RTPFragmentationHeader *fragmentation, const EncodedFrameInfo &info,
                size_t max_payload, RtpPacketList *packets);

private:
  int32_t WriteH264(const uint8_t *data, size_t length, const EncodedFrameInfo &info,
                    size_t max_payload, RtpPacketList *packets);
  int32_t WriteVp8(const uint8_t *data, size_t length, const RTPFragmentationHeader *fragmentation,
                   const EncodedFrameInfo &info, size_t max_payload, RtpPacketList *packets);
};

} // namespace webrtc

#endif // RTP_RTCP_RTP_WRITER_VIDEO_H_
