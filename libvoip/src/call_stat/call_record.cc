/*
 * Turns the callbacks of one call into a protobuf record of timed events. A callback builds an
 * event, often drops it when it repeats the last known state, and hands it to Append, which stamps
 * the time, stores it and signals listeners. A delayed message on the thread ends the call as a
 * timeout unless a later callback restarts or stops it. Histograms, the record id, the peer value
 * and the info text go straight into the message, without an event.
 */
#include "libvoip/src/call_stat/call_record.h"

#include <ctime>

#include "base/random.h"
#include "base/thread.h"
#include "base/time_utils.h"
#include "libvoip/src/call_stat/ipv4_scan.h"
#include "libvoip/src/call_stat/transport_msg_scan.h"
#include "libvoip/src/call_stat/wire_enum.h"

namespace voip {
namespace call_stat {
namespace {

using voip_stat_proto::Event;

constexpr size_t kCustomTextLimit = 256;

// The id is 18 bytes long: the two fixed ones in front, then 16 random ones.
std::vector<uint8_t> NewRecordId() {
  std::vector<uint8_t> id = {0xBA, 0xAD};
  id.resize(18);
  talk_base::CreateRandomData(id.data() + 2, 16);
  return id;
}

// UTC calendar lanes: years since 1900, month 0..11, day, hour, minute, second (lowest byte).
uint64_t PackedUtcNow() {
  const time_t now = static_cast<time_t>(talk_base::CurrentTimeMs1970() / 1000);
  tm fields{};
  gmtime_r(&now, &fields);
  // Lanes 124, 2, 5, 6, 7, 8 pack to 0x7C0205060708. The year has no lane above it, and IsTooOld
  // unpacks the same layout, so both must change together.
  uint64_t packed = static_cast<uint64_t>(fields.tm_year);
  for (int lane : {fields.tm_mon, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec})
    packed = (packed << 8) | static_cast<uint64_t>(lane);
  return packed;
}

// Several codes can share one reason (128 and 142 both give 1), so the code cannot be recovered
// from it. An unlisted code is shifted by 1000, which keeps 150 as 1150, apart from the reasons 1
// to 11.
int EndReason(int code) {
  switch (code) {
  case 128: case 142: return 1;
  case 132: case 133: case 134: return 2;
  case 135: return 3;
  case 136: return 4;
  case 137: return 5;
  case 138: return 6;
  case 139: return 7;
  case 140: return 8;
  case 129: return 9;
  case 130: case 141: return 10;
  case 131: return 11;
  default: return code + 1000;
  }
}

// The numbers are not passed through: 1 becomes 3 and 2 becomes 4. Other kinds give -1.
int VideoDeviceType(int kind) {
  switch (kind) {
  case 0: return 0;
  case 1: return 3;
  case 2: return 4;
  default: return -1;
  }
}

// The stored number is the reverse of the input for 0 and 1; anything else becomes 2.
int Tristate(int value) { return value == 0 ? 1 : value == 1 ? 0 : 2; }

// The size test comes first because the unsigned subtraction would wrap for a text shorter than
// the tail.
bool EndsWith(const std::string &text, const std::string &tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The field number and the setter must belong together: 108 goes with the local type, 109 with the
// remote type and 116 with the network's own type.
void SetNetworkType(Event *event, int field, void (Event::*set)(Event::NetworkType), int value) {
  SetEnumField(event, set, &Event::NetworkType_IsValid, field, value);
}

} // namespace

CallRecord::CallRecord(talk_base::Thread *thread, int id, const std::string &account,
                       const std::string &peer)
    : thread_(thread), owner_("CallRecord", thread), id_(id), account_(account), peer_(peer),
      key_(account + " " + peer) {
  message_.mutable_events()->Reserve(40);
  message_.set_account(account);
  message_.set_peer(peer);
  SetRecordId(NewRecordId());
}

// Rebuilds a record from its stored message. It starts as finished, so Finish never signals for
// it. The key is built from the members, not the arguments, so the class must declare account_ and
// peer_ before key_.
CallRecord::CallRecord(talk_base::Thread *thread, int id, const voip_stat_proto::CallRecord &stored)
    : thread_(thread), owner_("CallRecord", thread), id_(id), account_(stored.account()),
      peer_(stored.peer()), key_(account_ + " " + peer_), message_(stored), finished_(true) {
  if (stored.has_record_id())
    record_id_.assign(stored.record_id().begin(), stored.record_id().end());
}

// A pending delayed message points at this object and must not be delivered once it is gone.
CallRecord::~CallRecord() { DisarmTimer(); }

Event CallRecord::NewEvent(Event::Type type) const {
  Event event;
  event.set_type(type);
  return event;
}

// Adds the event with its distance in milliseconds from the previous one. When the record is full
// the event is dropped: no signal goes out and last_tick_ stays, so the result is false and
// nothing has changed. It does not look at finished_, so events that come after the end are still
// stored.
bool CallRecord::Append(Event event, bool important) {
  owner_.Check(__func__);
  if (message_.events_size() >= kMaxEvents)
    return false;
  const uint32_t now = talk_base::Time();
  // The first event, not the construction, sets the start of the record. It carries no delta;
  // SetFirstDelta can add one later.
  if (message_.events_size() == 0) {
    start_tick_ = last_tick_ = now;
    message_.set_start_time(PackedUtcNow());
  } else {
    // Unsigned subtraction survives a wrap of the tick counter: from 0xFFFFFFF0 to 0x10 gives 32.
    // A delta of zero is left unset.
    const uint32_t delta = now - last_tick_;
    if (delta != 0)
      event.set_time_delta_ms(static_cast<int32_t>(delta));
    last_tick_ = now;
  }
  *message_.add_events() = std::move(event);
  // Signalled after the event is in the message, so a listener that reads the record finds it
  // there.
  SignalEventAdded(this, important);
  return true;
}

// Restarts the full delay. Clearing first leaves at most one completion message pending, however
// often callbacks arm it. Records of kMasksPeer and records without a thread get no timeout.
void CallRecord::ArmTimer() {
  if (peer_ == kMasksPeer || !thread_)
    return;
  thread_->Clear(this, kCompletionMessage);
  thread_->PostDelayed(kCompletionDelayMs, this, kCompletionMessage);
}

void CallRecord::DisarmTimer() {
  if (thread_)
    thread_->Clear(this, kCompletionMessage);
}

void CallRecord::Finish() {
  // A second end would hand the same record to the publisher twice.
  if (finished_)
    return;
  // Set before the signal, so a listener that causes another Finish gets no second signal.
  finished_ = true;
  SignalFinished(this);
}

// The delay ran out with no callback restarting or stopping it, so the call is closed as a
// timeout. Finish runs even if the full record refused the end event.
void CallRecord::OnMessage(talk_base::Message *message) {
  owner_.Check(__func__);
  if (message->message_id != kCompletionMessage)
    return;
  Event event = NewEvent(Event::TYPE_CALL_ENDED);
  event.set_end_reason(Event::END_REASON_TIMEOUT);
  Append(std::move(event));
  Finish();
}

// Leaves the event without a transport message when the scan yields nothing; OnMessage11 and
// OnMessage12 test for that. Once a version has been seen, ua_recorded_ makes the callers that
// pass its negation stop asking for versions.
void CallRecord::AddTransportMsg(Event *event, const std::string &signaling, bool versions) {
  auto info = ScanTransportMsg(signaling, versions);
  if (!info)
    return;
  if (info->has_voip_version())
    ua_recorded_ = true;
  *event->mutable_transport_msg() = std::move(*info);
}

void CallRecord::OnCreated() {
  Append(NewEvent(Event::TYPE_CALL_CREATED), true);
  ArmTimer();
}

void CallRecord::OnEvent2() { Append(NewEvent(Event::TYPE_2), true); }
void CallRecord::OnEvent3() { Append(NewEvent(Event::TYPE_3)); }

// A second call would add another end event, but Finish signals only once. Finish stays last here
// and in OnMessage, so neither touches the record after SignalFinished.
void CallRecord::OnEnded(int end_code) {
  Event event = NewEvent(Event::TYPE_CALL_ENDED);
  SetEnumField(&event, &Event::set_end_reason, &Event::EndReason_IsValid, 102,
               EndReason(end_code));
  Append(std::move(event));
  DisarmTimer();
  Finish();
}

void CallRecord::OnEvent5() { Append(NewEvent(Event::TYPE_5)); }
void CallRecord::OnEvent6(bool retry) { Append(NewEvent(retry ? Event::TYPE_20 : Event::TYPE_6)); }

void CallRecord::OnMessage7(bool flag, const std::string &signaling) {
  Event event = NewEvent(Event::TYPE_MESSAGE_7);
  event.set_flag(flag);
  AddTransportMsg(&event, signaling, false);
  Append(std::move(event));
}

// Stored even when the scan finds nothing. The second flag is written only when true, so a reader
// sees false as an absent field.
void CallRecord::OnMessage8(bool flag, const std::string &signaling, bool flag2) {
  Event event = NewEvent(Event::TYPE_MESSAGE_8);
  event.set_flag(flag);
  AddTransportMsg(&event, signaling, !ua_recorded_);
  if (flag2)
    event.set_flag2(true);
  Append(std::move(event));
  ArmTimer();
}

// Shares its type with OnMessage8 but carries id bytes and leaves the timer alone. An empty
// identifier is written as 16 zero bytes; a long one is cut, so 40 bytes become 32 while 20 stay
// 20.
void CallRecord::OnSuperseded(const std::vector<uint8_t> &identifier) {
  Event event = NewEvent(Event::TYPE_MESSAGE_8);
  if (identifier.empty())
    event.set_id_bytes(std::string(16, '\0'));
  else
    event.set_id_bytes(std::string(identifier.begin(),
                                   identifier.begin() + std::min<size_t>(identifier.size(), 32)));
  Append(std::move(event));
}

// Keeps the byte vector and the message field in step; setting just one would let them disagree.
// Listeners are told although no event was added.
void CallRecord::SetRecordId(const std::vector<uint8_t> &identifier) {
  owner_.Check(__func__);
  record_id_ = identifier;
  message_.set_record_id(std::string(identifier.begin(), identifier.end()));
  SignalEventAdded(this, false);
}

// Does nothing before the first event, and does not signal listeners.
void CallRecord::SetFirstDelta(int delta_ms) {
  owner_.Check(__func__);
  if (message_.events_size() > 0)
    message_.mutable_events(0)->set_time_delta_ms(delta_ms);
}

void CallRecord::OnAnswer10(int code, bool flag, const std::string &signaling) {
  // For these peers an answer that repeats the code of the latest stored one is dropped. With
  // codes the enum knows, a, a, b, a is kept as a, b, a.
  if (EndsWith(peer_, "@pstn")) {
    for (int i = message_.events_size() - 1; i >= 0; --i) {
      const Event &previous = message_.events(i);
      if (previous.type() != Event::TYPE_ANSWER_10)
        continue;
      if (previous.answer_code() == code)
        return;
      // Only the latest answer counts; older ones with the same code do not suppress this one.
      break;
    }
  }
  Event event = NewEvent(Event::TYPE_ANSWER_10);
  event.set_flag(flag);
  SetEnumField(&event, &Event::set_answer_code, &Event::AnswerCode_IsValid, 101, code);
  AddTransportMsg(&event, signaling, !ua_recorded_);
  Append(std::move(event));
}

// Unlike OnAnswer10, this keeps repeated codes and does not ask the scan for versions.
void CallRecord::OnAnswer9(int code, bool flag, const std::string &signaling) {
  Event event = NewEvent(Event::TYPE_ANSWER_9);
  event.set_flag(flag);
  SetEnumField(&event, &Event::set_answer_code, &Event::AnswerCode_IsValid, 101, code);
  AddTransportMsg(&event, signaling, false);
  Append(std::move(event));
}

void CallRecord::OnMessage12(const std::string &signaling) {
  Event event = NewEvent(Event::TYPE_MESSAGE_12);
  AddTransportMsg(&event, signaling, !ua_recorded_);
  // The transport message is the whole content of this event, so without one nothing is stored.
  if (event.has_transport_msg())
    Append(std::move(event));
}

void CallRecord::OnMessage11(const std::string &signaling) {
  Event event = NewEvent(Event::TYPE_MESSAGE_11);
  AddTransportMsg(&event, signaling, false);
  if (event.has_transport_msg())
    Append(std::move(event));
}

void CallRecord::OnEvent29() { Append(NewEvent(Event::TYPE_29)); }

void CallRecord::OnFlag30(bool flag) {
  Event event = NewEvent(Event::TYPE_FLAG_30);
  event.set_flag(flag);
  Append(std::move(event));
}

// The event is stored even when no address is found in the text; only the address field is then
// missing.
void CallRecord::OnIpAddress(const std::string &text) {
  Event event = NewEvent(Event::TYPE_IP_ADDRESS);
  if (auto address = ScanIpv4(text))
    event.set_ip_address(*address);
  Append(std::move(event));
}

// Records just the address of the first port in the first group. Both emptiness tests are needed
// before the calls to front.
void CallRecord::OnListValue(const std::vector<cricket::RelayServerConfig> &groups) {
  if (groups.empty() || groups.front().ports.empty())
    return;
  Event event = NewEvent(Event::TYPE_LIST_VALUE);
  event.set_list_value(groups.front().ports.front().address.ip());
  Append(std::move(event));
}

void CallRecord::OnProxyType(int kind) {
  if (kind == 0)
    return;
  Event event = NewEvent(Event::TYPE_PROXY);
  SetEnumField(&event, &Event::set_proxy_type, &Event::ProxyType_IsValid, 107, kind);
  Append(std::move(event));
}

void CallRecord::OnRemoteMedia(bool audio, bool video) {
  Event event = NewEvent(Event::TYPE_REMOTE_MEDIA);
  // Both comparisons must come before remote_media_ is overwritten. The first report stores both
  // fields; after (true, false), a report of (true, true) stores only the video field.
  const bool audio_changed = !remote_media_ || remote_media_->first != audio;
  const bool video_changed = !remote_media_ || remote_media_->second != video;
  remote_media_ = std::make_pair(audio, video);
  if (!audio_changed && !video_changed)
    return;
  if (audio_changed)
    event.set_audio_enabled(audio);
  if (video_changed)
    event.set_video_enabled(video);
  Append(std::move(event));
}

// Audio and video share one event type but have separate caches, so each such event carries just
// the field that changed.
void CallRecord::OnLocalAudio(bool enabled) {
  if (local_audio_ == enabled)
    return;
  local_audio_ = enabled;
  Event event = NewEvent(Event::TYPE_LOCAL_MEDIA);
  event.set_audio_enabled(enabled);
  Append(std::move(event));
}

void CallRecord::OnLocalVideo(bool enabled) {
  if (local_video_ == enabled)
    return;
  local_video_ = enabled;
  Event event = NewEvent(Event::TYPE_LOCAL_MEDIA);
  event.set_video_enabled(enabled);
  Append(std::move(event));
}

ConnectionSide ConnectionSide::Of(int kind, const cricket::Candidate &candidate) {
  ConnectionSide side;
  // Kind 4 is split by candidate type: a "turn" candidate becomes 104, others stay 4. Below kind 2
  // the network is set to 0, so it neither counts as a change nor reaches the event.
  side.kind = kind == 4 && candidate.type() == "turn" ? 104 : kind;
  side.network_kind = side.kind >= 2 ? candidate.network_kind() : 0;
  return side;
}

void CallRecord::OnConnection(int local_kind, const cricket::Candidate &local, int remote_kind,
                              const cricket::Candidate &remote) {
  OnConnection(ConnectionSide::Of(local_kind, local), ConnectionSide::Of(remote_kind, remote));
}

void CallRecord::OnConnection(const ConnectionSide &local, const ConnectionSide &remote) {
  // The timer is handled before the repeat test, so reporting kind 1 on both sides again still
  // restarts the delay. Any other pair stops it.
  if (local.kind == 1 && remote.kind == 1)
    ArmTimer();
  else
    DisarmTimer();
  // Only a side that differs from the last report is written. If the local kind goes from 2 to 3
  // and the remote side is the same, the event has local fields alone.
  const bool local_changed = !connection_ || !(connection_->first == local);
  const bool remote_changed = !connection_ || !(connection_->second == remote);
  if (!local_changed && !remote_changed)
    return;
  connection_ = std::make_pair(local, remote);
  Event event = NewEvent(Event::TYPE_CONNECTION);
  if (local_changed) {
    SetEnumField(&event, &Event::set_local_candidate_type, &Event::CandidateType_IsValid, 8,
                 local.kind);
    if (local.network_kind != 0)
      SetNetworkType(&event, 108, &Event::set_local_network_type, local.network_kind);
  }
  if (remote_changed) {
    SetEnumField(&event, &Event::set_remote_candidate_type, &Event::CandidateType_IsValid, 9,
                 remote.kind);
    if (remote.network_kind != 0)
      SetNetworkType(&event, 109, &Event::set_remote_network_type, remote.network_kind);
  }
  Append(std::move(event));
}

void CallRecord::OnEvent21() { Append(NewEvent(Event::TYPE_21)); }

void CallRecord::OnAudioStat(const Event::AudioStat &stat) {
  // A size of zero means no field is set, so the event would say nothing.
  if (stat.ByteSizeLong() == 0)
    return;
  Event event = NewEvent(Event::TYPE_AUDIO_STAT);
  *event.mutable_audio_stat() = stat;
  Append(std::move(event));
}

void CallRecord::OnVideoStat(const Event::VideoStat &stat) {
  if (stat.ByteSizeLong() == 0)
    return;
  Event event = NewEvent(Event::TYPE_VIDEO_STAT);
  *event.mutable_video_stat() = stat;
  Append(std::move(event));
}

void CallRecord::OnText(const std::string &text) {
  if (text.empty())
    return;
  Event event = NewEvent(Event::TYPE_TEXT);
  event.set_text(text);
  Append(std::move(event));
}

// The audio and video flags go only into this event. They do not update the caches of
// OnRemoteMedia or the local callbacks, so they cannot suppress a later media event.
void CallRecord::OnStatus25(const std::string &text, bool audio, bool video, unsigned value) {
  Event event = NewEvent(Event::TYPE_STATUS_25);
  if (!text.empty())
    event.set_status_text(text);
  event.set_audio_enabled(audio);
  event.set_video_enabled(video);
  event.set_status_value(value);
  Append(std::move(event), true);
  ArmTimer();
}

void CallRecord::OnStatus26(const std::string &text, unsigned value) {
  Event event = NewEvent(Event::TYPE_STATUS_26);
  if (!text.empty())
    event.set_status_text(text);
  event.set_status_value(value);
  Append(std::move(event), true);
  ArmTimer();
}

void CallRecord::OnStatus27(const std::string &text, unsigned value) {
  Event event = NewEvent(Event::TYPE_STATUS_27);
  if (!text.empty())
    event.set_status_text(text);
  event.set_status_value(value);
  Append(std::move(event), true);
  ArmTimer();
}

void CallRecord::OnEvent28() { Append(NewEvent(Event::TYPE_28)); }

void CallRecord::OnNetwork(int type, int subtype) {
  if (network_ == std::make_pair(type, subtype))
    return;
  // The subtype is cached even when it is 0 and left out of the event, so going from (1, 5) to (1,
  // 0) still stores an event, with the type alone.
  network_ = std::make_pair(type, subtype);
  Event event = NewEvent(Event::TYPE_NETWORK);
  SetNetworkType(&event, 116, &Event::set_network_type, type);
  if (subtype != 0)
    SetEnumField(&event, &Event::set_network_subtype, &Event::NetworkSubtype_IsValid, 117,
                 subtype);
  Append(std::move(event));
}

void CallRecord::OnAudioCodec(const webrtc::VoiceCodec &codec, bool flag) {
  // The tuple holds everything the event reports. A field added to the event must be added here
  // too, or a change in that field alone would be taken for a repeat.
  const auto next = std::make_tuple(codec.pltype, codec.plfreq, flag);
  if (audio_codec_ == next)
    return;
  audio_codec_ = next;
  Event event = NewEvent(Event::TYPE_AUDIO_CODEC);
  Event::CodecInfo *info = event.mutable_codec_info();
  SetEnumField(info, &Event::CodecInfo::set_payload_type, &Event::CodecInfo::PayloadType_IsValid,
               1, codec.pltype);
  info->set_rate_value(codec.plfreq);
  info->set_flag(flag);
  Append(std::move(event));
}

void CallRecord::OnVideoCodec(const webrtc::VideoCodec &codec, int value, bool flag) {
  // The casts give the tuple plain int members to compare with the cached one. As with audio, it
  // covers each field written below.
  const auto next = std::make_tuple(static_cast<int>(codec.plType), value,
                                    static_cast<int>(codec.width), static_cast<int>(codec.height),
                                    codec.complexity, flag);
  if (video_codec_ == next)
    return;
  video_codec_ = next;
  Event event = NewEvent(Event::TYPE_VIDEO_CODEC);
  Event::CodecInfo *info = event.mutable_codec_info();
  SetEnumField(info, &Event::CodecInfo::set_payload_type, &Event::CodecInfo::PayloadType_IsValid,
               1, codec.plType);
  info->set_rate_value(value);
  info->set_video_param_1(codec.width);
  info->set_video_param_2(codec.height);
  info->set_video_param_3(codec.complexity);
  info->set_flag(flag);
  Append(std::move(event));
}

// Code 2 is stored as result 1 and told apart by its detail: (2, 0) gives 1 with 307, while (2, 5)
// gives 1 with 5. For other codes a zero detail is left unset.
void CallRecord::OnResult(int code, int detail) {
  Event event = NewEvent(Event::TYPE_RESULT);
  SetEnumField(&event, &Event::set_result, &Event::Result_IsValid, 119, code == 2 ? 1 : code);
  if (detail != 0)
    event.set_result_detail(detail);
  else if (code == 2)
    event.set_result_detail(307);
  Append(std::move(event));
}

void CallRecord::OnIntValue(int value, bool flag) {
  // Only the value is compared; the flag travels with the event that a new value causes.
  if (int_value_ == value)
    return;
  int_value_ = value;
  Event event = NewEvent(Event::TYPE_INT_VALUE);
  event.set_int_value(value);
  if (flag)
    event.set_int_flag(true);
  Append(std::move(event));
}

// An empty text decides the type first, so the flag matters only when there is a name.
void CallRecord::OnName(const std::string &text, bool flag) {
  Event event = NewEvent(text.empty() ? Event::TYPE_NAME_EMPTY
                         : flag       ? Event::TYPE_NAME_36
                                      : Event::TYPE_NAME_37);
  if (!text.empty())
    event.set_name_text(text);
  Append(std::move(event));
}

void CallRecord::OnEvent39() { Append(NewEvent(Event::TYPE_39)); }
void CallRecord::OnEvent40() { Append(NewEvent(Event::TYPE_40)); }

void CallRecord::OnValueText(int value, const std::string &text) {
  Event event = NewEvent(Event::TYPE_VALUE_TEXT);
  event.set_value_number(value);
  if (!text.empty())
    event.set_value_text(text);
  Append(std::move(event));
}

void CallRecord::OnEncoderCheck(const webrtc::VideoEncoderStat &check) {
  Event event = NewEvent(Event::TYPE_VENCODER_CHECK);
  Event::VEncoderCheckData *data = event.mutable_vencoder_check();
  // Index n goes to value n + 1, so at least eleven entries must be present.
  const auto &v = check.values;
  data->set_value_1(v[0]);
  data->set_value_2(v[1]);
  data->set_value_3(v[2]);
  data->set_value_4(v[3]);
  data->set_value_5(v[4]);
  data->set_value_6(v[5]);
  data->set_value_7(v[6]);
  data->set_value_8(v[7]);
  data->set_value_9(v[8]);
  data->set_value_10(v[9]);
  data->set_value_11(v[10]);
  Append(std::move(event));
}

// Finds the last state in the stored events instead of a cache, so an event refused by a full
// record never counts as reported. With no earlier event the state is taken as 0: a first value of
// 1 maps to 0 and stores nothing, while a first value of 0 maps to 1 and is stored.
void CallRecord::OnTristate(Event::Type type, int value) {
  const int mapped = Tristate(value);
  int previous = 0;
  for (int i = message_.events_size() - 1; i >= 0; --i) {
    if (message_.events(i).type() == type) {
      previous = message_.events(i).tristate();
      break;
    }
  }
  if (mapped == previous)
    return;
  Event event = NewEvent(type);
  event.set_tristate(static_cast<Event::Tristate>(mapped));
  Append(std::move(event));
}

void CallRecord::OnTristate43(int value) { OnTristate(Event::TYPE_TRISTATE_43, value); }
void CallRecord::OnTristate44(int value) { OnTristate(Event::TYPE_TRISTATE_44, value); }

// The location is not recorded. The kind is translated first, while the status goes in as given.
void CallRecord::OnVideoDeviceStatus(int kind, int /*location*/, int status) {
  Event event = NewEvent(Event::TYPE_VIDEO_DEVICE_STATUS);
  SetEnumField(&event, &Event::set_video_device_type, &Event::DeviceTypes::VideoDeviceType_IsValid,
               130, VideoDeviceType(kind));
  SetEnumField(&event, &Event::set_device_status, &Event::DeviceTypes::DeviceStatus_IsValid, 128,
               status);
  Append(std::move(event));
}

void CallRecord::OnDeviceStatus(int status) {
  Event event = NewEvent(Event::TYPE_DEVICE_STATUS);
  SetEnumField(&event, &Event::set_device_status, &Event::DeviceTypes::DeviceStatus_IsValid, 128,
               status);
  Append(std::move(event));
}

void CallRecord::OnAudioDevicePath(int path) {
  Event event = NewEvent(Event::TYPE_AUDIO_DEVICE_PATH);
  SetEnumField(&event, &Event::set_audio_device_path,
               &Event::DeviceTypes::AudioDevicePath_IsValid, 129, path);
  Append(std::move(event));
}

// Unlike OnText, this stores an event for an empty text too.
void CallRecord::OnDeviceText48(const std::string &text) {
  Event event = NewEvent(Event::TYPE_DEVICE_TEXT_48);
  event.set_device_text(text);
  Append(std::move(event));
}

void CallRecord::OnDeviceText49(const std::string &text) {
  Event event = NewEvent(Event::TYPE_DEVICE_TEXT_49);
  event.set_device_text(text);
  Append(std::move(event));
}

void CallRecord::OnCustomText(const std::string &text) {
  if (text.empty())
    return;
  Event event = NewEvent(Event::TYPE_CUSTOM_TEXT);
  // The result never exceeds 256 bytes: a text of 256 is kept whole, and one of 257 becomes its
  // first 255 and a "$" that marks the cut.
  event.set_custom_text(text.size() > kCustomTextLimit
                            ? text.substr(0, kCustomTextLimit - 1) + "$"
                            : text);
  Append(std::move(event));
}

// Bounds and values are pairs, so lists of different length are refused, as are empty or overlong
// ones. Once kMaxHistograms are held, further ones are dropped. Nothing is signalled, since this
// does not go through Append.
void CallRecord::OnHistogram(const std::string &name, const std::vector<int> &bounds,
                             const std::vector<int> &values,
                             const CallStatInt::HistogramInfo &info) {
  if (bounds.size() != values.size() || bounds.empty() ||
      bounds.size() > static_cast<size_t>(kMaxHistogramLength))
    return;
  if (message_.histograms_size() >= kMaxHistograms)
    return;
  voip_stat_proto::Histogram *histogram = message_.add_histograms();
  histogram->set_name(name);
  for (size_t i = 0; i < bounds.size(); ++i) {
    // Values go to series a and bounds to series b, the opposite of the argument order.
    histogram->add_series_a(values[i]);
    histogram->add_series_b(bounds[i]);
  }
  if (info.param_1)
    histogram->set_param_1(*info.param_1);
  if (info.param_2)
    histogram->set_param_2(*info.param_2);
  if (info.param_3)
    histogram->set_param_3(*info.param_3);
  if (info.param_4)
    histogram->set_param_4(*info.param_4);
  // Times are relative to the tick of the first event. With start_tick_ at 5000, a tick of 5250
  // gives 250 and one of 4900 gives -100; the unsigned subtraction also holds across a counter
  // wrap.
  if (info.start_tick)
    histogram->set_start_ms(static_cast<int32_t>(static_cast<uint32_t>(*info.start_tick) -
                                                 start_tick_));
  if (info.stop_tick)
    histogram->set_stop_ms(static_cast<int32_t>(static_cast<uint32_t>(*info.stop_tick) -
                                                start_tick_));
}

// An empty text keeps whatever text was set before, whereas SetInfo clears its field for an empty
// one.
void CallRecord::SetPeerValue(int value, const std::string &text) {
  owner_.Check(__func__);
  message_.set_peer_value(value);
  if (!text.empty())
    message_.set_peer_value_text(text);
}

void CallRecord::SetInfo(const std::string &text) {
  owner_.Check(__func__);
  if (text.empty())
    message_.clear_info();
  else
    message_.set_info(text);
}

// A record without a start time, one with no event yet, is not too old. Neither is one exactly at
// the limit, nor one whose start lies ahead of the clock, since the difference is then negative.
bool CallRecord::IsTooOld(int64_t now_seconds) const {
  if (!message_.has_start_time())
    return false;
  const uint64_t packed = message_.start_time();
  tm fields{};
  fields.tm_year = static_cast<int>(packed >> 40);
  fields.tm_mon = static_cast<int>((packed >> 32) & 0xFF);
  fields.tm_mday = static_cast<int>((packed >> 24) & 0xFF);
  fields.tm_hour = static_cast<int>((packed >> 16) & 0xFF);
  fields.tm_min = static_cast<int>((packed >> 8) & 0xFF);
  fields.tm_sec = static_cast<int>(packed & 0xFF);
  // The lanes are UTC, so timegm is needed; mktime would shift the start by the local time zone.
  const int64_t start = static_cast<int64_t>(timegm(&fields));
  return now_seconds - start > kTooOldSeconds;
}

bool CallRecord::IsTooOld() const {
  return IsTooOld(static_cast<int64_t>(talk_base::CurrentTimeMs1970() / 1000));
}

// Looks for events left by OnName with a text, OnValueText, OnEncoderCheck or the two tristate
// callbacks. An empty name does not count, and neither do the device status, path and text events.
bool CallRecord::HasDeviceEvents() const {
  for (const Event &event : message_.events()) {
    switch (event.type()) {
    case Event::TYPE_NAME_36: case Event::TYPE_NAME_37: case Event::TYPE_VALUE_TEXT:
    case Event::TYPE_VENCODER_CHECK: case Event::TYPE_TRISTATE_43: case Event::TYPE_TRISTATE_44:
      return true;
    default:
      break;
    }
  }
  return false;
}

} // namespace call_stat
} // namespace voip
