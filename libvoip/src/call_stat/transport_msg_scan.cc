#include "libvoip/src/call_stat/transport_msg_scan.h"

#include <algorithm>
#include <vector>

#include "libvoip/voip2/protocol/signaling_data_reader.h"

namespace voip {
namespace call_stat {
namespace {

using Info = voip_stat_proto::Event::TransportMsgInfo;

constexpr uint32_t kLocalUdpBit = 0x01;
constexpr uint32_t kStunBit = 0x02;
constexpr uint32_t kRelayBit = 0x04;
constexpr uint32_t kLocalTcpBit = 0x08;
constexpr uint32_t kTurnBit = 0x10;
constexpr uint32_t kCodecsBit = 0x80;

uint32_t CandidateKindBit(const cricket::Candidate &candidate) {
  const std::string &type = candidate.type();
  if (type == "local")
    return candidate.protocol() == "udp" ? kLocalUdpBit
           : candidate.protocol() == "tcp" ? kLocalTcpBit
                                           : 0;
  if (type == "stun")
    return kStunBit;
  if (type == "relay" || type == "relaypeer")
    return kRelayBit;
  if (type == "turn")
    return kTurnBit;
  return 0;
}

void ReadVersions(const voip2::SignalingDataReader &reader, Info *info, bool *any) {
  std::string voip_version, ua_version;
  uint32_t caps = 0;
  if (!reader.ReadUserAgent(&voip_version, &ua_version, &caps))
    return;
  voip_version = voip_version.substr(0, voip_version.find("date:"));
  if (!voip_version.empty()) {
    info->set_voip_version(voip_version);
    *any = true;
  }
  if (!ua_version.empty()) {
    info->set_ua_version(CutUaVersion(ua_version));
    *any = true;
  }
}

void ReadCandidates(const voip2::SignalingDataReader &reader, Info *info, bool *any) {
  std::vector<cricket::Candidate> candidates;
  uint32_t audio_kinds = 0, video_kinds = 0;
  if (reader.ReadCandidate(&candidates) && !candidates.empty()) {
    uint32_t generation = 0;
    for (const cricket::Candidate &candidate : candidates) {
      generation = std::max(generation, candidate.generation());
      const bool audio = candidate.name().find("audio") != std::string::npos;
      (audio ? audio_kinds : video_kinds) |= CandidateKindBit(candidate);
    }
    info->set_candidate_generation(static_cast<int32_t>(generation));
    *any = true;
  }
  voip2::CodecSettings codecs;
  reader.ReadCodecs(&codecs);
  if (!codecs.audio.empty())
    audio_kinds |= kCodecsBit;
  if (!codecs.video.empty())
    video_kinds |= kCodecsBit;
  if (audio_kinds != 0) {
    info->set_audio_candidate_kinds(audio_kinds);
    *any = true;
  }
  if (video_kinds != 0) {
    info->set_video_candidate_kinds(video_kinds);
    *any = true;
  }
}

void ReadConference(const voip2::SignalingDataReader &reader, Info *info, bool *any) {
  bool flag = false;
  if (reader.ReadAlreadyInvited(&flag)) {
    info->set_already_invited(flag);
    *any = true;
  }
  voip2::ConfPeerMap peers;
  reader.ReadPeerList(&peers);
  for (const auto &[id, peer] : peers) {
    Info::ConfPeerInfo *item = info->add_peer_list();
    item->set_email(id);
    if (peer.confirmed) {
      item->set_audio(peer.audio);
      item->set_video(peer.video);
      item->set_support_conf(peer.support_conf);
    }
    *any = true;
  }
  bool audio = false, video = false, support_conf = false;
  uint32_t timeout = 0;
  if (reader.ReadAddMe(&audio, &video, &timeout)) {
    info->mutable_add_me()->set_audio(audio);
    info->mutable_add_me()->set_video(video);
    *any = true;
  }
  std::string email;
  if (reader.ReadRemovePeer(&email)) {
    info->add_removed_peers()->set_email(email);
    *any = true;
  }
  if (reader.ReadAcceptedPeer(&email, &audio, &video, &support_conf, &timeout)) {
    Info::ConfPeerInfo *item = info->add_accepted_peers();
    item->set_email(email);
    item->set_audio(audio);
    item->set_video(video);
    item->set_support_conf(support_conf);
    *any = true;
  }
  if (reader.ReadInvitedPeer(&email, &timeout, &video)) {
    info->add_invited_peers()->set_email(email);
    *any = true;
  }
  if (reader.ReadFastConnect(&flag)) {
    info->set_fast_connect(flag);
    *any = true;
  }
  if (reader.ReadMbm(&flag)) {
    info->set_mbm(flag);
    *any = true;
  }
}

} // namespace

std::string CutUaVersion(const std::string &ua_version) {
  return ua_version.size() > 64 ? ua_version.substr(0, 63) + "$" : ua_version;
}

std::optional<Info> ScanTransportMsg(const std::string &text, bool read_versions) {
  const voip2::SignalingDataReader reader(text);
  if (!reader.root().isObject())
    return std::nullopt;
  Info info;
  bool any = false;
  if (read_versions)
    ReadVersions(reader, &info, &any);
  ReadCandidates(reader, &info, &any);
  ReadConference(reader, &info, &any);
  if (!any)
    return std::nullopt;
  return info;
}

} // namespace call_stat
} // namespace voip
