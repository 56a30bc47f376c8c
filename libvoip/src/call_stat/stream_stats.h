// Turns a stream's end-of-call reports into the record's audio and video statistics messages:
// zero values are left out and groups appear with their first value. Pure.
#ifndef LIBVOIP_SRC_CALL_STAT_STREAM_STATS_H_
#define LIBVOIP_SRC_CALL_STAT_STREAM_STATS_H_

#include "audio/coding/concealment_statistics.h"
#include "audio/voice_engine/voe_audio_processing.h"
#include "libvoip/src/call_stat/pb/call_rec.pb.h"
#include "media/receive_statistics.h"
#include "rtp_rtcp/rtp_rtcp.h"

namespace voip {
namespace call_stat {

void FillPacketStats(const webrtc::JitterAndLostStatistics &report,
                     voip_stat_proto::Event::PacketStats *packets);
// The 28 numbers of the estimator report, in their order, to their positions in the message.
void FillBwEstimator(const webrtc::BwEstimatorStatisticReport &report,
                     voip_stat_proto::Event::BwEstimatorStat *estimator);

voip_stat_proto::Event::AudioStat MakeAudioStat(const webrtc::JitterAndLostStatistics &packets,
                                                const webrtc::LevelStatistics &levels,
                                                const webrtc::BwEstimatorStatisticReport &estimator,
                                                const webrtc::AudioConcealmeantStatistics &hidden);
// The jitter buffer's figures join the record when there are any.
void FillJitterBufferStat(const webrtc::JitterBufferStatistics &jitter_buffer,
                          voip_stat_proto::Event::AudioStat *stat);
voip_stat_proto::Event::VideoStat
MakeVideoStat(const webrtc::JitterAndLostStatistics &packets,
              const webrtc::VideoDecoderStatistics &decoder,
              const webrtc::BwEstimatorStatisticReport &estimator,
              const webrtc::VideoRetransmitStatistics &retransmit);

} // namespace call_stat
} // namespace voip

#endif // LIBVOIP_SRC_CALL_STAT_STREAM_STATS_H_
