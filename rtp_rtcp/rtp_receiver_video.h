// The video step of the RTP receiver: reads the H.264 NAL header (RFC 6184) with the sender's
// 0xBEEB header extension, or the VP8 payload descriptor (RFC 7741), into the codec-specific part
// of the header the video jitter buffer uses. Stateless functions, any thread.
#ifndef RTP_RTCP_RTP_RECEIVER_VIDEO_H_
#define RTP_RTCP_RTP_RECEIVER_VIDEO_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "media/rtp_header.h"
#include "rtp_rtcp/rtp_payload.h"

namespace webrtc {

// A registry record for a name beginning with "H264" or "VP8"; null for any other name.
std::unique_ptr<RtpPayload> MakeVideoPayload(const char *name);

// Fills `header->codec_header` and gives the bytes to deliver: the whole payload for H.264 and
// unknown kinds, what follows the descriptor for VP8. -1 (nothing delivered) for RED, an unknown
// kind, a NAL type RFC 6184 does not send, or a payload shorter than its own headers declare.
int32_t ParseVideoPayload(WebRtcRTPHeader *header, const uint8_t *payload, size_t length,
                          int32_t video_kind, bool red, const uint8_t **out, size_t *out_length);

} // namespace webrtc

#endif // RTP_RTCP_RTP_RECEIVER_VIDEO_H_
