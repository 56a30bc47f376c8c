// The final statistics of a peer's voice and video channels, collected when the media channel
// stops. All zero for a channel that was never made.
#ifndef LIBVOIP_SRC_CALL_STAT_MEDIA_CHANNEL_STATS_H_
#define LIBVOIP_SRC_CALL_STAT_MEDIA_CHANNEL_STATS_H_

#include <cstdint>

#include "audio/voice_engine/decoding_statistics.h"
#include "audio/voice_engine/voe_audio_processing.h"
#include "audio/voice_engine/voe_call_report.h"
#include "media/receive_statistics.h"
#include "rtp_rtcp/rtp_rtcp.h"

namespace voip {

struct AudioChannelStats {
  webrtc::DecodingStatistics decoding_current;
  webrtc::DecodingStatistics decoding_timing;
  webrtc::JitterBufferStatistics jitter_buffer;
  webrtc::EchoStatistics echo;
  webrtc::LevelStatistics levels;
};

// What the peer's receiver reports of our video (RTCP receiver report terms).
struct VideoReceiveStats {
  uint16_t fraction_lost = 0;
  uint32_t cumulative_lost = 0;
  uint32_t extended_max_sequence = 0;
  uint32_t jitter = 0;
  int32_t rtt_ms = 0;
  // What our decoder made of the peer's video.
  webrtc::VideoDecoderStatistics decoder;
};

// The video's rates, and what was re-sent at the peer's request.
struct VideoBitrates {
  uint32_t sent_kbps = 0;
  uint32_t received_kbps = 0;
  webrtc::VideoRetransmitStatistics retransmits;
};

struct VideoChannelStats {
  VideoReceiveStats receive;
  VideoBitrates bitrates;
};

} // namespace voip

#endif // LIBVOIP_SRC_CALL_STAT_MEDIA_CHANNEL_STATS_H_
