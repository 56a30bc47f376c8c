#include "libvoip/src/call_stat/stream_stats.h"

#include <array>
#include <cstdint>

namespace voip {
namespace call_stat {
namespace {

using voip_stat_proto::Event;
using StatValueInt = Event::StatValueInt;

// Item setters by item number 1..10.
void SetItem(StatValueInt *group, int item, int32_t value) {
  switch (item) {
  case 1: group->set_item_1(value); break;
  case 2: group->set_item_2(value); break;
  case 3: group->set_item_3(value); break;
  case 4: group->set_item_4(static_cast<uint32_t>(value)); break;
  case 5: group->set_item_5(value); break;
  case 6: group->set_item_6(value); break;
  case 7: group->set_item_7(value); break;
  case 8: group->set_item_8(value); break;
  case 9: group->set_item_9(value); break;
  case 10: group->set_item_10(value); break;
  default: break;
  }
}

// The group is made with its first written value.
template <class Holder>
void SetNonZero(Holder *holder, StatValueInt *(Holder::*group)(), int item, int32_t value) {
  if (value != 0)
    SetItem((holder->*group)(), item, value);
}

bool AllNonZero(const std::array<float, 4> &series) {
  for (float value : series)
    if (value == 0)
      return false;
  return true;
}

void SetSeries(const std::array<float, 4> &series,
               google::protobuf::RepeatedField<float> *field) {
  if (!AllNonZero(series))
    return;
  for (float value : series)
    field->Add(value);
}

// Where each of the 28 estimator numbers goes: 0 estimate_1, -1 estimate_2, else group * 100 +
// item (group 1..6).
constexpr std::array<int, 28> kEstimatorPositions = {
    0,   -1,  103, 101, 102, 203, 303, 202, 302, 401, 402, 403, 603, 601,
    602, 606, 607, 608, 609, 610, 503, 501, 502, 506, 507, 508, 509, 510};

StatValueInt *EstimatorGroup(Event::BwEstimatorStat *estimator, int group) {
  switch (group) {
  case 1: return estimator->mutable_group_1();
  case 2: return estimator->mutable_group_2();
  case 3: return estimator->mutable_group_3();
  case 4: return estimator->mutable_group_4();
  case 5: return estimator->mutable_group_5();
  default: return estimator->mutable_group_6();
  }
}

std::array<int32_t, 28> EstimatorNumbers(const webrtc::BwEstimatorStatisticReport &r) {
  return {r.confident_ms,          r.unconfident_ms,        r.mean_estimate,
          r.minimum_estimate,      r.maximum_estimate,      r.mean_fifth_output,
          r.mean_fourth_output,    r.maximum_fifth_output,  r.maximum_fourth_output,
          r.minimum_rtt_ms,        r.maximum_rtt_ms,        r.average_rtt_ms,
          r.send_rate.mean,        r.send_rate.minimum,     r.send_rate.maximum,
          r.send_rate.p5,          r.send_rate.p25,         r.send_rate.p50,
          r.send_rate.p75,         r.send_rate.p95,         r.receive_rate.mean,
          r.receive_rate.minimum,  r.receive_rate.maximum,  r.receive_rate.p5,
          r.receive_rate.p25,      r.receive_rate.p50,      r.receive_rate.p75,
          r.receive_rate.p95};
}

void SetCounter(Event::PacketStats *packets, int index, int32_t value) {
  if (value == 0)
    return;
  const auto v = static_cast<uint32_t>(value);
  switch (index) {
  case 1: packets->set_counter_1(v); break;
  case 2: packets->set_counter_2(v); break;
  case 3: packets->set_counter_3(v); break;
  case 4: packets->set_counter_4(v); break;
  case 5: packets->set_counter_5(v); break;
  case 6: packets->set_counter_6(v); break;
  case 7: packets->set_counter_7(v); break;
  case 8: packets->set_counter_8(v); break;
  case 9: packets->set_counter_9(v); break;
  default: packets->set_counter_10(v); break;
  }
}

} // namespace

void FillPacketStats(const webrtc::JitterAndLostStatistics &report, Event::PacketStats *packets) {
  SetNonZero(packets, &Event::PacketStats::mutable_jitter, 3, report.mean_spread_ms);
  SetNonZero(packets, &Event::PacketStats::mutable_jitter, 2, report.largest_spread_ms);
  const std::array<int32_t, 10> counters = {
      report.samples,          report.lost_packets,     report.loss_runs,
      report.duplicates_near,  report.duplicates_far,   report.holes_filled_near,
      report.holes_filled_far, report.backward_jumps,   report.backward_jump_run,
      report.old_losses};
  for (size_t i = 0; i < counters.size(); ++i)
    SetCounter(packets, static_cast<int>(i) + 1, counters[i]);
  const webrtc::JitterMoments &all = report.all_samples;
  SetSeries({all.mean, all.deviation, all.skewness, all.kurtosis}, packets->mutable_series_a());
  if (all.autocorrelation != 0)
    packets->set_value_a(all.autocorrelation);
  const webrtc::JitterMoments &above = report.above_mean;
  SetSeries({above.mean, above.deviation, above.skewness, above.kurtosis},
            packets->mutable_series_b());
  if (above.autocorrelation != 0)
    packets->set_value_b(above.autocorrelation);
}

void FillBwEstimator(const webrtc::BwEstimatorStatisticReport &report,
                     Event::BwEstimatorStat *estimator) {
  const std::array<int32_t, 28> numbers = EstimatorNumbers(report);
  for (size_t i = 0; i < numbers.size(); ++i) {
    const int32_t value = numbers[i];
    if (value == 0)
      continue;
    const int position = kEstimatorPositions[i];
    if (position == 0)
      estimator->set_estimate_1(static_cast<uint32_t>(value));
    else if (position == -1)
      estimator->set_estimate_2(static_cast<uint32_t>(value));
    else
      SetItem(EstimatorGroup(estimator, position / 100), position % 100, value);
  }
}

Event::AudioStat MakeAudioStat(const webrtc::JitterAndLostStatistics &packets,
                               const webrtc::LevelStatistics &levels,
                               const webrtc::BwEstimatorStatisticReport &estimator,
                               const webrtc::AudioConcealmeantStatistics &hidden) {
  Event::AudioStat stat;
  Event::PacketStats packet_stats;
  FillPacketStats(packets, &packet_stats);
  if (packet_stats.ByteSizeLong() > 0)
    *stat.mutable_packets() = packet_stats;
  SetNonZero(&stat, &Event::AudioStat::mutable_stat_a, 2, levels.playout_peak);
  SetNonZero(&stat, &Event::AudioStat::mutable_stat_a, 5, levels.playout_rms);
  // The seconds of play-out are only worth keeping beside other content.
  const int32_t playout_seconds = levels.playout_time_ms / 1000;
  if (playout_seconds != 0 && stat.ByteSizeLong() > 0)
    stat.mutable_stat_a()->set_item_4(static_cast<uint32_t>(playout_seconds));
  SetNonZero(&stat, &Event::AudioStat::mutable_stat_b, 2, levels.capture_peak);
  SetNonZero(&stat, &Event::AudioStat::mutable_stat_b, 5, levels.capture_rms);
  SetNonZero(&stat, &Event::AudioStat::mutable_stat_b, 4, levels.capture_time_ms / 1000);
  Event::BwEstimatorStat bw;
  FillBwEstimator(estimator, &bw);
  if (bw.ByteSizeLong() > 0)
    *stat.mutable_bw_estimator() = bw;
  Event::AudioConcealmeantStat concealment;
  if (hidden.normal_ms != 0)
    concealment.set_counter_1(hidden.normal_ms);
  if (hidden.accelerated_input_ms != 0)
    concealment.set_counter_2(hidden.accelerated_input_ms);
  if (hidden.accelerated_output_ms != 0)
    concealment.set_counter_3(hidden.accelerated_output_ms);
  if (hidden.slowed_input_ms != 0)
    concealment.set_counter_4(hidden.slowed_input_ms);
  if (hidden.slowed_output_ms != 0)
    concealment.set_counter_5(hidden.slowed_output_ms);
  if (hidden.concealed_ms != 0)
    concealment.set_counter_6(hidden.concealed_ms);
  if (concealment.ByteSizeLong() > 0)
    *stat.mutable_concealment() = concealment;
  return stat;
}

void FillJitterBufferStat(const webrtc::JitterBufferStatistics &jitter_buffer,
                          Event::AudioStat *stat) {
  Event::JitterBufferStat figures;
  if (jitter_buffer.target_ms != 0)
    figures.set_target_ms(jitter_buffer.target_ms);
  if (jitter_buffer.buffered_ms != 0)
    figures.set_buffered_ms(jitter_buffer.buffered_ms);
  if (jitter_buffer.slow_down_requests != 0)
    figures.set_slow_down_requests(jitter_buffer.slow_down_requests);
  if (jitter_buffer.normal_requests != 0)
    figures.set_normal_requests(jitter_buffer.normal_requests);
  if (jitter_buffer.accelerate_requests != 0)
    figures.set_accelerate_requests(jitter_buffer.accelerate_requests);
  if (jitter_buffer.accelerate_fast_requests != 0)
    figures.set_accelerate_fast_requests(jitter_buffer.accelerate_fast_requests);
  if (figures.ByteSizeLong() > 0)
    *stat->mutable_jitter_buffer() = figures;
}

Event::VideoStat MakeVideoStat(const webrtc::JitterAndLostStatistics &packets,
                               const webrtc::VideoDecoderStatistics &decoder,
                               const webrtc::BwEstimatorStatisticReport &estimator,
                               const webrtc::VideoRetransmitStatistics &retransmit) {
  Event::VideoStat stat;
  Event::PacketStats packet_stats;
  FillPacketStats(packets, &packet_stats);
  if (packet_stats.ByteSizeLong() > 0)
    *stat.mutable_packets() = packet_stats;
  SetNonZero(&stat, &Event::VideoStat::mutable_stat_a, 4, decoder.frames_decoded);
  SetNonZero(&stat, &Event::VideoStat::mutable_stat_a, 2, decoder.longest_decode_ms);
  SetNonZero(&stat, &Event::VideoStat::mutable_stat_a, 3, decoder.decode_time_sum_ms);
  SetNonZero(&stat, &Event::VideoStat::mutable_stat_b, 2, decoder.longest_interval_ms);
  SetNonZero(&stat, &Event::VideoStat::mutable_stat_b, 3, decoder.interval_sum_ms);
  if (decoder.frames_dropped > 0)
    stat.set_frames_dropped(static_cast<uint32_t>(decoder.frames_dropped));
  Event::BwEstimatorStat bw;
  FillBwEstimator(estimator, &bw);
  if (bw.ByteSizeLong() > 0)
    *stat.mutable_bw_estimator() = bw;
  if (retransmit.requested != 0)
    stat.mutable_retransmit()->set_counter_1(retransmit.requested);
  if (retransmit.answered != 0)
    stat.mutable_retransmit()->set_counter_2(retransmit.answered);
  if (retransmit.bytes != 0)
    stat.mutable_retransmit()->set_counter_3(retransmit.bytes);
  return stat;
}

} // namespace call_stat
} // namespace voip
