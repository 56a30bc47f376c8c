/*
 * Chooses one voice and one video send codec that suit the active peers, and hands them to the
 * engines. The constructor filters ordered name lists by what the engines offer into full_ and
 * derives reduced_, the mbm variant. Announcements are stored per peer in peers_; activating a
 * peer, updating an active one or switching mbm then runs the two Apply methods, which start from
 * these settings, strike the names an active peer lacks and take the first one left. The applied_
 * fields hold the last accepted choice, so that a repeated one skips the engine. A peer has to be
 * added before its updates or activation take effect.
 */
#include "libvoip/voip2/codec_mgr_impl.h"

#include <algorithm>
#include <cstring>

#include "base/system_info.h"
#include "base/time_utils.h"
#include "libvoip/voip2/config.h"
#include "libvoip/voip2/protocol/signaling_data_reader.h"

namespace voip2 {
namespace {

// The rate separates names that share one engine payload name: "speex" needs the 8000 entry,
// "speex-wb" the 16000 one.
struct CodecName {
  const char *name;
  const char *engine_name;
  int rate; // 0: any
};

constexpr CodecName kVoiceNames[] = {
    {"pcma", "PCMA", 0},
    {"pcmu", "PCMU", 0},
    {"g722", "G722", 0},
    {"g729", "G729", 0},
    {"ilbc", "ILBC", 0},
    {"isac", "ISAC", 16000},
    {"isac-uwb", "ISAC", 32000},
    {"speex", "speex", 8000},
    {"speex-wb", "speex", 16000},
    {"opus", "opus", 16000},
    {"opus-uwb", "opus-uwb", 32000},
};

struct FixedVoiceCodec {
  const char *name;
  webrtc::VoiceCodec codec;
};

// Send parameters that replace the engine's entry for these names.
const FixedVoiceCodec kFixedVoiceCodecs[] = {
    {"isac", {103, "ISAC", 16000, 480, 1, 32000}},
    {"g729", {18, "G729", 8000, 160, 1, 8000}},
    {"pcmu", {0, "PCMU", 8000, 160, 1, 64000}},
    {"opus", {121, "opus", 16000, 320, 1, 32000}},
    {"opus-uwb", {69, "opus-uwb", 32000, 640, 1, 32000}},
};

bool Contains(const std::vector<std::string> &list, const std::string &name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// Inserts the name even if the list lacked it, so a forced "ilbc" also joins the Atom order. The
// name must not refer to an element of the list, because the erase would invalidate it.
void MoveToFront(std::vector<std::string> *list, const std::string &name) {
  list->erase(std::remove(list->begin(), list->end(), name), list->end());
  list->insert(list->begin(), name);
}

// The names of `announced` that `known` also has, in the announced order.
std::vector<std::string> Known(const std::vector<std::string> &announced,
                               const std::vector<std::string> &known) {
  std::vector<std::string> out;
  for (const std::string &name : announced) {
    if (Contains(known, name))
      out.push_back(name);
  }
  return out;
}

// What remains keeps the order of `list`, not of `allowed`, so the starting list alone decides
// priority.
void KeepOnly(std::vector<std::string> *list, const std::vector<std::string> &allowed) {
  list->erase(std::remove_if(list->begin(), list->end(),
                             [&](const std::string &name) { return !Contains(allowed, name); }),
              list->end());
}

// Decides only whether a peer may lead the voice choice in ApplyVoiceSendCodec.
bool IsNarrowband(const std::string &name) {
  return name == "pcma" || name == "pcmu" || name == "g722";
}

} // namespace

CodecMgrEnv CodecMgrEnv::FromSystem(std::function<voip::call_stat::CallStatInt *()> call_stat) {
  CodecMgrEnv env;
  env.first_generation_atom =
      voip::SystemInfo::CpuHasFeature(voip::SystemInfo::kFirstGenerationAtom);
  env.cpu_mhz = voip::SystemInfo::GetCpuMhz();
  env.processors = voip::SystemInfo::GetNumberOfProcessors();
  env.force_audio_codec = config::Config::Instance().audio_force_codec;
  env.force_video_codec = config::Config::Instance().video_force_codec;
  env.call_stat = std::move(call_stat);
  return env;
}

int32_t GetDefaultVideoFormat(const CodecMgrEnv &env, uint32_t *width, uint32_t *height,
                              uint32_t *fps, int32_t *cmpl) {
  struct Format {
    uint32_t width, height, fps;
    int32_t cmpl;
  } format;
  // The bounds below are exclusive: two processors at 600 MHz give 1200, which passes the 1200 row
  // and lands in 320x240 at 20 fps. The Atom check comes first, so such a processor gets 176x144
  // whatever its power.
  const uint32_t power = env.cpu_mhz * env.processors;
  if (env.first_generation_atom)
    format = {176, 144, 20, -11};
  else if (power < 850)
    format = {192, 144, 15, -11};
  else if (power < 1200)
    format = {320, 240, 15, -6};
  else if (power < 2000)
    format = {320, 240, 20, -6};
  else if (power < 2500)
    format = {352, 288, 20, -6};
  else
    format = {1280, 720, 24, -6};
  *width = format.width;
  *height = format.height;
  *fps = format.fps;
  if (cmpl)
    *cmpl = format.cmpl;
  return format.cmpl;
}

CaptureFormat GetDefaultCaptureFormat(const CodecMgrEnv &env) {
  CaptureFormat format;
  GetDefaultVideoFormat(env, &format.width, &format.height, &format.fps);
  return format;
}

CaptureFormat GetHdCaptureFormat() { return {1280, 720, 30}; }
uint32_t GetHdPixelCount() { return 1280 * 720; }
CaptureFormat GetFullHdCaptureFormat() { return {1920, 1080, 24}; }

// The engines are asked for their codecs only here; later lookups search these copies. `voe` and
// `vie` are kept as plain pointers and must outlive this object; `out` may be null.
CodecMgrImpl::CodecMgrImpl(CodecMgrObserver *observer, voip::VoEWrap *voe, voip::ViEWrap *vie,
                           CodecSettings *out, CodecMgrEnv env)
    : observer_(observer), voe_(voe), vie_(vie), env_(std::move(env)) {
  for (int i = 0, count = voe_->NumOfCodecs(); i < count; ++i) {
    webrtc::VoiceCodec codec;
    // An entry that the engine fails to return is skipped, and the loop goes on with the next
    // index.
    if (voe_->GetCodec(i, &codec) == 0)
      voice_codecs_.push_back(codec);
  }
  for (int i = 0, count = vie_->NumberOfCodecs(); i < count; ++i) {
    webrtc::VideoCodec codec;
    if (vie_->GetCodec(i, &codec) == 0)
      video_codecs_.push_back(codec);
  }

  CodecSettings order;
  if (env_.first_generation_atom) {
    order.audio = {"pcma", "pcmu", "g722", "opus", "isac", "speex", "g729", "opus-uwb"};
    order.follow_peer_audio = false;
  } else {
    order.audio = {"opus-uwb", "opus", "isac", "isac-uwb", "speex-wb", "speex",
                   "g729",     "pcma", "pcmu", "g722",     "ilbc"};
    order.follow_peer_audio = true;
  }
  // A forced name counts only if the engine offers it. Following is then turned off, since a
  // leading peer's list would otherwise replace the order that has the forced codec in front.
  if (!env_.force_audio_codec.empty() && FindVoiceCodec(env_.force_audio_codec)) {
    MoveToFront(&order.audio, env_.force_audio_codec);
    order.follow_peer_audio = false;
  }
  order.video = {"h264", "vp8"};
  order.follow_peer_video = true;
  if (!env_.force_video_codec.empty() && FindVideoCodec(env_.force_video_codec)) {
    MoveToFront(&order.video, env_.force_video_codec);
    order.follow_peer_video = false;
  }

  full_.follow_peer_audio = order.follow_peer_audio;
  full_.follow_peer_video = order.follow_peer_video;
  // Dropping unresolvable names here means that a name taken from full_ can later be found by
  // FindVoiceCodec.
  for (const std::string &name : order.audio) {
    if (FindVoiceCodec(name))
      full_.audio.push_back(name);
  }
  for (const std::string &name : order.video) {
    if (FindVideoCodec(name))
      full_.video.push_back(name);
  }
  GetDefaultVideoFormat(env_, &full_.width, &full_.height, &full_.fps, &full_.cmpl);

  // The reduced settings share the codec lists and follow flags and differ only in the format:
  // 1280x720 at 24 fps becomes 160x120 at 15.
  reduced_ = full_;
  reduced_.width = std::min<uint32_t>(full_.width, 160);
  reduced_.height = std::min<uint32_t>(full_.height, 120);
  reduced_.fps = std::min<uint32_t>(full_.fps, 15);
  // A default of -11 stays, while -6 becomes -5. An active peer with -6 still pulls the sent value
  // back to -6, because ApplyVideoSendCodec takes the minimum.
  if (full_.cmpl > -11)
    reduced_.cmpl = -5;

  if (out) {
    *out = full_;
    // Only the copy handed out loses the follow flags; the Apply methods read those in full_ and
    // reduced_.
    out->follow_peer_audio = out->follow_peer_video = false;
  }
}

voip::call_stat::CallStatInt *CodecMgrImpl::CallStat() const {
  return env_.call_stat ? env_.call_stat() : nullptr;
}

// Leaves `codec` untouched when it returns false. If several engine entries fit, the first wins,
// so with one-channel and two-channel PCMU the engine's order decides.
bool CodecMgrImpl::FindVoiceCodec(const std::string &name, webrtc::VoiceCodec *codec) const {
  const CodecName *entry = nullptr;
  for (const CodecName &candidate : kVoiceNames) {
    if (name == candidate.name)
      entry = &candidate;
  }
  if (!entry)
    return false;
  for (const webrtc::VoiceCodec &candidate : voice_codecs_) {
    if (std::strncmp(candidate.plname, entry->engine_name, sizeof(candidate.plname)) == 0 &&
        (entry->rate == 0 || candidate.plfreq == entry->rate)) {
      if (codec)
        *codec = candidate;
      return true;
    }
  }
  return false;
}

bool CodecMgrImpl::FindVideoCodec(const std::string &name, webrtc::VideoCodec *codec) const {
  const char *engine_name = name == "vp8" ? "VP8" : name == "h264" ? "H264" : nullptr;
  if (!engine_name)
    return false;
  for (const webrtc::VideoCodec &candidate : video_codecs_) {
    if (std::strncmp(candidate.plName, engine_name, sizeof(candidate.plName)) == 0) {
      if (codec)
        *codec = candidate;
      return true;
    }
  }
  return false;
}

// Stores assumed codecs that hold until the peer announces its own. The peer starts inactive, so
// no engine is called yet, and adding a known id again keeps its state.
void CodecMgrImpl::AddPeer(const std::string &peer_id, bool pstn) {
  thread_checker_.Check(__func__);
  if (peers_.count(peer_id))
    return;
  // After an idle time of at least refresh_idle_ms_ the next video apply reaches the engine even
  // if nothing changed. Voice has no such flag.
  if (peers_.empty() &&
      static_cast<int32_t>(talk_base::Time() - last_removal_ms_) >= refresh_idle_ms_)
    force_video_ = true;
  PeerCodecs peer;
  peer.audio = {pstn ? "pcmu" : "opus-uwb"};
  peer.video = {"h264"};
  peer.width = full_.width;
  peer.height = full_.height;
  peer.fps = full_.fps;
  peer.cmpl = full_.cmpl;
  // The map iterates by id, so this number is what preserves the order of joining; the lowest one
  // leads.
  peer.order = order_counter_++;
  peers_[peer_id] = peer;
}

bool CodecMgrImpl::ActivatePeer(const std::string &peer_id) {
  thread_checker_.Check(__func__);
  auto it = peers_.find(peer_id);
  if (it == peers_.end() || it->second.active)
    return true;
  // Must precede the apply calls, which skip inactive peers. The flag stays set even if they fail.
  it->second.active = true;
  // Both run before the results are combined, so a video failure does not hold back voice.
  const bool video = ApplyVideoSendCodec(mbm_);
  const bool voice = ApplyVoiceSendCodec(mbm_);
  return video && voice;
}

void CodecMgrImpl::RemovePeer(const std::string &peer_id) {
  thread_checker_.Check(__func__);
  // While other peers remain, removal neither calls the engines nor ends mbm.
  if (!peers_.erase(peer_id) || !peers_.empty())
    return;
  order_counter_ = 0;
  if (mbm_) {
    // Cleared before the observer is told, so that mbm() already answers the new mode.
    mbm_ = false;
    ApplyBoth(false);
    observer_->OnMinimalBandwidthModeChanged(false);
  }
  last_removal_ms_ = talk_base::Time();
}

void CodecMgrImpl::SetRefreshIdleSeconds(uint32_t seconds) {
  thread_checker_.Check(__func__);
  refresh_idle_ms_ = static_cast<int32_t>(seconds * 1000u);
}

void CodecMgrImpl::ApplyBoth(bool mbm) {
  ApplyVideoSendCodec(mbm);
  ApplyVoiceSendCodec(mbm);
}

// False means that the mode was already set; a codec that could not be applied is not reported
// here.
bool CodecMgrImpl::SetMbm(bool on) {
  thread_checker_.Check(__func__);
  if (on == mbm_)
    return false;
  ApplyBoth(on);
  mbm_ = on;
  observer_->OnMinimalBandwidthModeChanged(on);
  return true;
}

// The id is ignored: the mode is shared, so one peer's message switches it for all.
void CodecMgrImpl::UpdatePeerMbm(const std::string & /*peer_id*/,
                                 const std::string &signaling_data) {
  thread_checker_.Check(__func__);
  bool on = false;
  if (SignalingDataReader(signaling_data).ReadMbm(&on) && on != mbm_)
    SetMbm(on);
}

// An unknown peer or unreadable data returns true and changes nothing. For an inactive peer the
// values are only stored until ActivatePeer uses them.
bool CodecMgrImpl::UpdatePeerCodecs(const std::string &peer_id, const std::string &signaling_data) {
  thread_checker_.Check(__func__);
  auto it = peers_.find(peer_id);
  if (it == peers_.end())
    return true;
  CodecSettings announced;
  if (!SignalingDataReader(signaling_data).ReadCodecs(&announced))
    return true;
  PeerCodecs &peer = it->second;
  // Looks at the first name as announced, before filtering: "amr", "pcmu" does not count as
  // narrowband first, although "pcmu" heads the filtered list.
  peer.narrowband_first = !announced.audio.empty() && IsNarrowband(announced.audio.front());
  // If no announced name is known, the previous list stays.
  std::vector<std::string> audio = Known(announced.audio, full_.audio);
  if (!audio.empty())
    peer.audio = audio;
  std::vector<std::string> video = Known(announced.video, full_.video);
  if (!video.empty())
    peer.video = video;
  if (announced.width != 0 && announced.height != 0) {
    // Sizes are compared by area, in 64 bits so that the product cannot overflow, and replaced as
    // a pair: 640x480 (307200) exceeds 352x288 (101376) and becomes 352x288.
    const bool larger = static_cast<uint64_t>(announced.width) * announced.height >
                        static_cast<uint64_t>(full_.width) * full_.height;
    peer.width = larger ? full_.width : announced.width;
    peer.height = larger ? full_.height : announced.height;
  }
  // With a full rate of 20, an announced 3 becomes 5 and 30 becomes 20; zero keeps the old value.
  if (announced.fps != 0)
    peer.fps = std::min(std::max<uint32_t>(announced.fps, 5), full_.fps);
  if (announced.cmpl >= -16 && announced.cmpl <= -1)
    peer.cmpl = announced.cmpl;
  if (!peer.active)
    return true;
  // Voice is tried only once video has succeeded.
  return ApplyVideoSendCodec(mbm_) && ApplyVoiceSendCodec(mbm_);
}

bool CodecMgrImpl::ApplyVideoSendCodec(bool mbm) {
  const CodecSettings &settings = Current(mbm);
  std::vector<std::string> list = settings.video;
  if (settings.follow_peer_video) {
    const PeerCodecs *leader = nullptr;
    // The earliest added active peer whose list does not start with "vp8" supplies the starting
    // order. If there is none, the manager's own order stands.
    for (const auto &[id, peer] : peers_) {
      if (peer.active && !(!peer.video.empty() && peer.video.front() == "vp8") &&
          (!leader || peer.order < leader->order))
        leader = &peer;
    }
    if (leader)
      list = leader->video;
  }
  uint32_t width = settings.width, height = settings.height, fps = settings.fps;
  int32_t cmpl = settings.cmpl;
  for (const auto &[id, peer] : peers_) {
    if (!peer.active)
      continue;
    KeepOnly(&list, peer.video);
    // Width and height are taken together from the peer with the smaller area, so sizes of
    // different peers never mix.
    if (static_cast<uint64_t>(peer.width) * peer.height < static_cast<uint64_t>(width) * height) {
      width = peer.width;
      height = peer.height;
    }
    fps = std::min(fps, peer.fps);
    cmpl = std::min(cmpl, peer.cmpl);
  }
  webrtc::VideoCodec codec;
  if (list.empty() || !FindVideoCodec(list.front(), &codec))
    return false;
  codec.width = static_cast<uint16_t>(width);
  codec.height = static_cast<uint16_t>(height);
  codec.complexity = cmpl;
  codec.flags = 1;
  // Reported ahead of the comparison, so the sink also hears of choices that are unchanged or that
  // the engine then refuses.
  if (auto *stat = CallStat())
    stat->OnSendVideoCodec(codec, fps, mbm);
  const std::string &name = list.front();
  if (name == applied_video_ && width == applied_width_ && height == applied_height_ &&
      fps == applied_fps_ && cmpl == applied_cmpl_ && mbm == applied_video_mbm_ && !force_video_)
    return true;
  // On refusal the applied_ fields and force_video_ stay as they were, so the next call tries
  // again.
  if (vie_->SetSendCodec(codec, fps) < 0)
    return false;
  applied_video_ = name;
  applied_width_ = width;
  applied_height_ = height;
  applied_fps_ = fps;
  applied_cmpl_ = cmpl;
  applied_video_mbm_ = mbm;
  force_video_ = false;
  return true;
}

bool CodecMgrImpl::ApplyVoiceSendCodec(bool mbm) {
  const CodecSettings &settings = Current(mbm);
  std::vector<std::string> list = settings.audio;
  if (settings.follow_peer_audio) {
    const PeerCodecs *leader = nullptr;
    for (const auto &[id, peer] : peers_) {
      // With "pcmu", "opus" from one peer and "opus", "pcmu" from another, the first leads and
      // "pcmu" is sent.
      if (peer.active && peer.narrowband_first && (!leader || peer.order < leader->order))
        leader = &peer;
    }
    if (leader)
      list = leader->audio;
  }
  for (const auto &[id, peer] : peers_) {
    if (peer.active)
      KeepOnly(&list, peer.audio);
  }
  webrtc::VoiceCodec codec;
  if (list.empty() || !FindVoiceCodec(list.front(), &codec))
    return false;
  const std::string &name = list.front();
  // Replaces the whole record, but only after the engine lookup succeeded; names outside the table
  // keep the engine's values.
  for (const FixedVoiceCodec &fixed : kFixedVoiceCodecs) {
    if (name == fixed.name)
      codec = fixed.codec;
  }
  if (auto *stat = CallStat())
    stat->OnSendVoiceCodec(codec, mbm);
  // Name and mode suffice here, because the record for a name does not change after construction.
  if (name == applied_voice_ && mbm == applied_voice_mbm_)
    return true;
  if (voe_->SetSendCodec(codec, mbm) != 0)
    return false;
  applied_voice_ = name;
  applied_voice_mbm_ = mbm;
  return true;
}

} // namespace voip2
