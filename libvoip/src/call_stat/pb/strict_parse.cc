#include "libvoip/src/call_stat/pb/strict_parse.h"

namespace voip {
namespace call_stat {

namespace {

template <typename Repeated> void DropInEach(Repeated *messages) {
  for (auto &message : *messages)
    DropUnknownFields(&message);
}

} // namespace

void DropUnknownFields(voip_stat_proto::BackupFile *message) {
  message->mutable_unknown_fields()->clear();
  DropInEach(message->mutable_records());
}

void DropUnknownFields(voip_stat_proto::VoipStatPublishRequest *message) {
  message->mutable_unknown_fields()->clear();
  if (message->has_system_info())
    DropUnknownFields(message->mutable_system_info());
  DropInEach(message->mutable_records());
}

void DropUnknownFields(voip_stat_proto::SystemInfo *message) {
  message->mutable_unknown_fields()->clear();
}

void DropUnknownFields(voip_stat_proto::CallRecord *message) {
  message->mutable_unknown_fields()->clear();
  DropInEach(message->mutable_events());
  DropInEach(message->mutable_histograms());
}

void DropUnknownFields(voip_stat_proto::Histogram *message) {
  message->mutable_unknown_fields()->clear();
}

void DropUnknownFields(voip_stat_proto::Event *message) {
  message->mutable_unknown_fields()->clear();
  if (message->has_transport_msg())
    DropUnknownFields(message->mutable_transport_msg());
  if (message->has_audio_stat())
    DropUnknownFields(message->mutable_audio_stat());
  if (message->has_video_stat())
    DropUnknownFields(message->mutable_video_stat());
  if (message->has_codec_info())
    DropUnknownFields(message->mutable_codec_info());
  if (message->has_vencoder_check())
    DropUnknownFields(message->mutable_vencoder_check());
}

void DropUnknownFields(voip_stat_proto::Event_TransportMsgInfo *message) {
  message->mutable_unknown_fields()->clear();
  DropInEach(message->mutable_peer_list());
  if (message->has_add_me())
    DropUnknownFields(message->mutable_add_me());
  DropInEach(message->mutable_invited_peers());
  DropInEach(message->mutable_accepted_peers());
  DropInEach(message->mutable_removed_peers());
}

void DropUnknownFields(voip_stat_proto::Event_TransportMsgInfo_ConfPeerInfo *message) {
  message->mutable_unknown_fields()->clear();
}

void DropUnknownFields(voip_stat_proto::Event_AudioStat *message) {
  message->mutable_unknown_fields()->clear();
  if (message->has_packets())
    DropUnknownFields(message->mutable_packets());
  if (message->has_stat_a())
    DropUnknownFields(message->mutable_stat_a());
  if (message->has_stat_b())
    DropUnknownFields(message->mutable_stat_b());
  if (message->has_bw_estimator())
    DropUnknownFields(message->mutable_bw_estimator());
  if (message->has_concealment())
    DropUnknownFields(message->mutable_concealment());
}

void DropUnknownFields(voip_stat_proto::Event_VideoStat *message) {
  message->mutable_unknown_fields()->clear();
  if (message->has_packets())
    DropUnknownFields(message->mutable_packets());
  if (message->has_stat_a())
    DropUnknownFields(message->mutable_stat_a());
  if (message->has_stat_b())
    DropUnknownFields(message->mutable_stat_b());
  if (message->has_bw_estimator())
    DropUnknownFields(message->mutable_bw_estimator());
  if (message->has_retransmit())
    DropUnknownFields(message->mutable_retransmit());
}

void DropUnknownFields(voip_stat_proto::Event_PacketStats *message) {
  message->mutable_unknown_fields()->clear();
  if (message->has_jitter())
    DropUnknownFields(message->mutable_jitter());
}

void DropUnknownFields(voip_stat_proto::Event_StatValueInt *message) {
  message->mutable_unknown_fields()->clear();
}

void DropUnknownFields(voip_stat_proto::Event_BwEstimatorStat *message) {
  message->mutable_unknown_fields()->clear();
  if (message->has_group_1())
    DropUnknownFields(message->mutable_group_1());
  if (message->has_group_2())
    DropUnknownFields(message->mutable_group_2());
  if (message->has_group_3())
    DropUnknownFields(message->mutable_group_3());
  if (message->has_group_4())
    DropUnknownFields(message->mutable_group_4());
  if (message->has_group_5())
    DropUnknownFields(message->mutable_group_5());
  if (message->has_group_6())
    DropUnknownFields(message->mutable_group_6());
}

void DropUnknownFields(voip_stat_proto::Event_AudioConcealmeantStat *message) {
  message->mutable_unknown_fields()->clear();
}

void DropUnknownFields(voip_stat_proto::Event_VideoRetransmitStat *message) {
  message->mutable_unknown_fields()->clear();
}

void DropUnknownFields(voip_stat_proto::Event_CodecInfo *message) {
  message->mutable_unknown_fields()->clear();
}

void DropUnknownFields(voip_stat_proto::Event_VEncoderCheckData *message) {
  message->mutable_unknown_fields()->clear();
}

} // namespace call_stat
} // namespace voip
