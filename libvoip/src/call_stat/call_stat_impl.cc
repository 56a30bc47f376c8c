#include "libvoip/src/call_stat/call_stat_impl.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "base/thread.h"
#include "base/thread_call.h"
#include "base/time_utils.h"
#include "libvoip/src/call_stat/backup_store.h"
#include "libvoip/src/call_stat/stream_stats.h"
#include "libvoip/voip2/protocol/signaling_data_reader.h"

namespace voip {
namespace call_stat {
namespace {

constexpr size_t kSessionIdLength = 16;
constexpr size_t kMaxMaskFileBytes = 1 << 20;
constexpr const char *kUnknownMask = "<unknown>";

// Call ids of created and restored records alike; the first is 1.
std::atomic<int> next_call_id{0};

int NextCallId() { return ++next_call_id; }

std::vector<uint8_t> SessionBytes(const uint8_t *session_id) {
  if (!session_id)
    return {};
  return std::vector<uint8_t>(session_id, session_id + kSessionIdLength);
}

// Process-wide sink and its thread.
std::mutex &GlobalLock() {
  static std::mutex lock;
  return lock;
}
talk_base::Thread *global_thread = nullptr;
CallStatImpl *global_sink = nullptr;
CallStatSettings &GlobalSettings() {
  static CallStatSettings settings;
  return settings;
}

} // namespace

CallStatInt *GetCallStat() {
  std::lock_guard<std::mutex> hold(GlobalLock());
  if (!global_thread) {
    std::unique_ptr<talk_base::Thread> thread = talk_base::CreateNamedThread("callstat");
    if (!thread || !thread->Start())
      return nullptr;
    global_thread = thread.release();
  }
  if (!global_sink)
    global_sink = new CallStatImpl(global_thread, GlobalSettings());
  return global_sink;
}

void DestroyCallStat() {
  std::lock_guard<std::mutex> hold(GlobalLock());
  if (!global_thread)
    return;
  if (global_sink) {
    CallStatImpl *sink = global_sink;
    struct ShutdownHandler : talk_base::MessageHandler {
      explicit ShutdownHandler(CallStatImpl *sink) : sink(sink) {}
      void OnMessage(talk_base::Message *) override {
        sink->Shutdown();
        delete sink;
      }
      CallStatImpl *sink;
    } handler(sink);
    global_thread->Send(&handler, CallStatImpl::kMsgShutdown);
    global_sink = nullptr;
  }
  global_thread->Stop();
  delete global_thread;
  global_thread = nullptr;
}

void SetCallStatSettings(const CallStatSettings &settings) {
  std::lock_guard<std::mutex> hold(GlobalLock());
  GlobalSettings() = settings;
  if (global_sink)
    global_sink->SetSettings(settings);
}

std::string ReadMaskName(const std::string &mask_path) {
  if (mask_path.empty())
    return "";
  std::ifstream file(mask_path, std::ios::binary);
  if (!file)
    return kUnknownMask;
  std::string text(kMaxMaskFileBytes, '\0');
  file.read(&text[0], static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(file.gcount()));
  const voip2::SignalingDataReader reader(text);
  const Json::Value &root = reader.root();
  if (!root.isObject() || !root.isMember("name") || !root["name"].isString())
    return kUnknownMask;
  const std::string name = root["name"].asString();
  return name.empty() ? kUnknownMask : name;
}

CallStatImpl::CallStatImpl(talk_base::Thread *thread, const CallStatSettings &settings)
    : thread_(thread), owner_("CallStatImpl", thread), store_(thread), settings_(settings) {}

CallStatImpl::~CallStatImpl() = default;

void CallStatImpl::SetSettings(const CallStatSettings &settings) {
  std::lock_guard<std::mutex> hold(lock_);
  settings_ = settings;
}

bool CallStatImpl::OnOwnThread() const { return talk_base::Thread::Current() == thread_; }

template <class F> void CallStatImpl::Post(uint32_t id, F work) {
  talk_base::PostCall(thread_, this, id, std::move(work));
}

void CallStatImpl::PostDelayed(int delay_ms, uint32_t id, Work work) {
  thread_->PostDelayed(delay_ms, this, id, talk_base::NewPostedCall(std::move(work)));
}

bool CallStatImpl::RunAndWait(const char *operation, Work work) {
  if (talk_base::PostAndWait(thread_, this, 0, kSyncLimitMs, std::move(work)))
    return true;
  std::fprintf(stderr, "call statistics: %s gave up after %d ms waiting for \"callstat\"\n",
               operation, kSyncLimitMs);
  return false;
}

int CallStatImpl::SyncCallId(const char *operation, std::function<int()> work) {
  if (!enabled_)
    return kNoCall;
  auto result = std::make_shared<std::atomic<int>>(kNoCall);
  if (!RunAndWait(operation, [result, work = std::move(work)] { *result = work(); }))
    return kNoCall;
  return *result;
}

void CallStatImpl::OnMessage(talk_base::Message *message) {
  if (talk_base::RunCall(message))
    return;
  std::unique_ptr<talk_base::MessageData> unknown(message->pdata);
  if (unknown)
    return;
  if (message->message_id == kMsgAudioStats)
    TakeReport(&audio_inbox_);
  else if (message->message_id == kMsgVideoStats)
    TakeReport(&video_inbox_);
  else if (message->message_id == kMsgConnection)
    TakeReport(&connection_inbox_);
}

template <class F> void CallStatImpl::Route(uint32_t id, int call_id, F work) {
  if (!enabled_ || call_id <= 0)
    return;
  Post(id, [this, call_id, work = std::move(work)] {
    if (CallRecord *record = store_.Find(call_id))
      work(record);
  });
}

template <class F> void CallStatImpl::ForEachActive(uint32_t id, F work) {
  if (!enabled_)
    return;
  Post(id, [this, work = std::move(work)] {
    const RecordList active = store_.active();
    for (const RecordRef &record : active)
      work(record.get());
  });
}

size_t CallStatImpl::record_count() { return store_.size(); }

std::optional<voip_stat_proto::CallRecord> CallStatImpl::RecordCopy(int call_id) {
  auto copy = std::make_shared<std::optional<voip_stat_proto::CallRecord>>();
  const bool ran = RunAndWait("RecordCopy", [this, call_id, copy] {
    if (CallRecord *record = store_.Find(call_id))
      *copy = record->message();
  });
  return ran ? *copy : std::nullopt;
}

// Records.

RecordRef CallStatImpl::CreateRecord(const std::string &account, const std::string &peer) {
  owner_.Check(__func__);
  if (peer.empty())
    return nullptr;
  RecordRef record(new talk_base::RefCountedObject<CallRecord>(thread_, NextCallId(), account, peer));
  record->SignalEventAdded.connect(this, &CallStatImpl::OnRecordChanged);
  record->SignalFinished.connect(this, &CallStatImpl::OnRecordFinished);
  record->SetInfo(info_);
  store_.Add(record);
  return record;
}

void CallStatImpl::ApplyDefaults(CallRecord *record) {
  owner_.Check(__func__);
  if (network_set_)
    record->OnNetwork(network_type_, network_subtype_);
  if (!mask_flag_a_)
    record->OnEvent39();
  if (!mask_flag_b_)
    record->OnEvent40();
  if (!mask_name_.empty())
    record->OnName(mask_name_, mask_flag_);
}

void CallStatImpl::SetSessionIdOnThread(CallRecord *record,
                                        const std::vector<uint8_t> &session_id) {
  owner_.Check(__func__);
  store_.SetRecordId(record, session_id);
  CallRecord *oldest = nullptr;
  for (const RecordRef &other : store_.active()) {
    if (other->record_id() == session_id && (!oldest || other->id() < oldest->id()))
      oldest = other.get();
  }
  if (oldest && oldest != record)
    record->SetFirstDelta(static_cast<int>(record->start_tick() - oldest->start_tick()));
}

int CallStatImpl::CreateByParams(int kind, const std::string &account, const std::string &peer,
                                 const std::vector<uint8_t> &session_id,
                                 const std::string &signaling, unsigned value, bool flag1,
                                 bool flag2) {
  return SyncCallId("record creation", [=] {
    RecordRef record = CreateRecord(account, peer);
    if (!record)
      return kNoCall;
    if (kind == 0)
      record->OnStatus25(signaling, flag1, flag2, value);
    else if (kind == 1)
      record->OnStatus26(signaling, value);
    else
      record->OnStatus27(signaling, value);
    SetSessionIdOnThread(record.get(), session_id);
    ApplyDefaults(record.get());
    return record->id();
  });
}

int CallStatImpl::CreateConferenceCall(const std::string &peer_id, const uint8_t *session_id,
                                       const std::string &inviter, bool audio, bool video,
                                       unsigned timeout) {
  if (!enabled_)
    return kNoCall;
  std::string account;
  {
    std::lock_guard<std::mutex> hold(lock_);
    account = account_;
  }
  return CreateByParams(0, account, peer_id, SessionBytes(session_id), inviter, timeout, audio,
                        video);
}

int CallStatImpl::CreateInvitedPeerCall(const std::string &peer_id, const uint8_t *session_id,
                                        const std::string &inviter, unsigned timeout) {
  if (!enabled_)
    return kNoCall;
  std::string account;
  {
    std::lock_guard<std::mutex> hold(lock_);
    account = account_;
  }
  return CreateByParams(1, account, peer_id, SessionBytes(session_id), inviter, timeout, false,
                        false);
}

int CallStatImpl::CreateConferencePeerCall(const std::string &account_id,
                                           const std::string &peer_id, const uint8_t *session_id,
                                           const std::string &inviter, unsigned timeout) {
  return CreateByParams(2, account_id, peer_id, SessionBytes(session_id), inviter, timeout, false,
                        false);
}

int CallStatImpl::CreateIncomingCall(const std::string &peer_id, bool video,
                                     const uint8_t *session_id, const std::string &signaling,
                                     bool call_settings) {
  const std::vector<uint8_t> session = SessionBytes(session_id);
  return SyncCallId("OnIncomingInvite", [=] {
    const std::string key = account_ + " " + peer_id;
    CallRecord *by_key = nullptr;
    CallRecord *by_session = nullptr;
    for (const RecordRef &record : store_.active()) {
      if (record->key() != key)
        continue;
      by_key = record.get();
      if (record->record_id() == session)
        by_session = record.get();
    }
    if (by_session) {
      by_session->OnMessage8(video, signaling, call_settings);
      return by_session->id();
    }
    if (by_key)
      by_key->OnSuperseded(session);
    RecordRef record = CreateRecord(account_, peer_id);
    if (!record)
      return kNoCall;
    record->OnMessage8(video, signaling, call_settings);
    SetSessionIdOnThread(record.get(), session);
    ApplyDefaults(record.get());
    return record->id();
  });
}

int CallStatImpl::CreateOutgoingCall(const std::string &peer_id) {
  return SyncCallId("CreateOutgoingCall", [=] {
    RecordRef record = CreateRecord(account_, peer_id);
    if (!record)
      return kNoCall;
    record->OnCreated();
    ApplyDefaults(record.get());
    return record->id();
  });
}

int CallStatImpl::LookupCall(const std::string &peer_id, const uint8_t *session_id,
                             size_t length) {
  if (!enabled_ || !session_id || length == 0)
    return kNoCall;
  const int call_id = store_.Lookup(peer_id, std::vector<uint8_t>(session_id, session_id + length));
  return call_id > 0 ? call_id : kNoCall;
}

// Per-call reports.

void CallStatImpl::OnAnswerReceived(int call_id, AnswerCode code, bool video,
                                    const std::string &signaling) {
  Route(10, call_id, [=](CallRecord *r) { r->OnAnswer10(code, video, signaling); });
}

void CallStatImpl::OnAnswerSent(int call_id, AnswerCode code, bool video,
                                const std::string &signaling) {
  Route(11, call_id, [=](CallRecord *r) { r->OnAnswer9(code, video, signaling); });
}

void CallStatImpl::OnAudioSendChanged(int call_id, bool on) {
  Route(21, call_id, [=](CallRecord *r) { r->OnLocalAudio(on); });
}

void CallStatImpl::OnVideoSendChanged(int call_id, bool on) {
  Route(22, call_id, [=](CallRecord *r) { r->OnLocalVideo(on); });
}

void CallStatImpl::OnCallAccepted(int call_id) {
  Route(2, call_id, [](CallRecord *r) { r->OnEvent2(); });
}

void CallStatImpl::OnCallDeclined(int call_id) {
  Route(3, call_id, [](CallRecord *r) { r->OnEvent3(); });
}

void CallStatImpl::OnCallEnded(int call_id, int end_code) {
  if (!enabled_ || call_id <= 0)
    return;
  RunAndWait("EndCall", [=] {
    if (CallRecord *record = store_.Find(call_id))
      record->OnEnded(end_code);
  });
}

void CallStatImpl::OnIceConfigRequested(int call_id) {
  Route(5, call_id, [](CallRecord *r) { r->OnEvent5(); });
}

void CallStatImpl::OnAllocationResult(int call_id, bool failed) {
  Route(6, call_id, [=](CallRecord *r) { r->OnEvent6(failed); });
}

void CallStatImpl::OnInviteSent(int call_id, bool video, const std::string &signaling) {
  Route(7, call_id, [=](CallRecord *r) { r->OnMessage7(video, signaling); });
}

void CallStatImpl::OnSessionGuid(int call_id, const uint8_t *session_id) {
  if (!enabled_ || call_id <= 0)
    return;
  const std::vector<uint8_t> session = SessionBytes(session_id);
  RunAndWait("SetSessionId", [=] {
    if (CallRecord *record = store_.Find(call_id))
      SetSessionIdOnThread(record, session);
  });
}

void CallStatImpl::OnTransportMsgReceived(int call_id, const std::string &signaling) {
  Route(12, call_id, [=](CallRecord *r) { r->OnMessage11(signaling); });
}

void CallStatImpl::OnTransportMsgSent(int call_id, const std::string &signaling) {
  Route(13, call_id, [=](CallRecord *r) { r->OnMessage12(signaling); });
}

void CallStatImpl::OnRingingReceived(int call_id) {
  // The peer-state message carries no text of its own, so the record keeps nothing of it.
  Route(15, call_id, [](CallRecord *r) { r->OnText(std::string()); });
}

void CallStatImpl::OnEarlyMedia(int call_id, int value) {
  Route(16, call_id, [=](CallRecord *r) { r->OnFlag30(value != 0); });
}

void CallStatImpl::ReportStunServer(int call_id, const std::string &server) {
  Route(17, call_id, [=](CallRecord *r) { r->OnIpAddress(server); });
}

void CallStatImpl::ReportRelayServers(int call_id,
                                      const std::vector<cricket::RelayServerConfig> &relays) {
  Route(18, call_id, [=](CallRecord *r) { r->OnListValue(relays); });
}

void CallStatImpl::ReportPeerMediaState(int call_id, bool audio, bool video) {
  Route(20, call_id, [=](CallRecord *r) { r->OnRemoteMedia(audio, video); });
}

void CallStatImpl::ReportConnection(int call_id, ConnectionState audio,
                                    const cricket::Candidate &audio_local, ConnectionState video,
                                    const cricket::Candidate &video_local) {
  // Only what the record keeps of the candidates travels.
  PostReport(&connection_inbox_, kMsgConnection,
             ConnectionReport{call_id, ConnectionSide::Of(audio, audio_local),
                              ConnectionSide::Of(video, video_local)});
}

void CallStatImpl::ReportVoiceQuality(int /*call_id*/, unsigned /*value*/) {
  // The quality value is not part of the record.
}

void CallStatImpl::SetCallProxyType(int call_id, int type) {
  if (type == 0)
    return;
  Route(19, call_id, [=](CallRecord *r) { r->OnProxyType(type); });
}

void CallStatImpl::ReportZrtpState(int call_id, int state, int code) {
  Route(25, call_id, [=](CallRecord *r) { r->OnResult(state, code); });
}

// The stream and connection reports, the ones reporters make most, travel through inboxes, which
// spare the reporter an allocation per report.
template <class Report>
void CallStatImpl::PostReport(PostedInbox<Report> *inbox, uint32_t id, const Report &report) {
  if (!enabled_ || report.call_id <= 0)
    return;
  if (OnOwnThread())
    RecordReport(report);
  else
    inbox->Post(thread_, this, id, report);
}

template <class Report> void CallStatImpl::TakeReport(PostedInbox<Report> *inbox) {
  if (std::optional<Report> report = inbox->Take())
    RecordReport(*report);
}

void CallStatImpl::RecordReport(const AudioReport &report) {
  owner_.Check(__func__);
  CallRecord *record = store_.Find(report.call_id);
  if (record == nullptr)
    return;
  voip_stat_proto::Event::AudioStat stat =
      MakeAudioStat(report.packets, report.levels, report.estimator, report.concealment);
  FillJitterBufferStat(report.jitter_buffer, &stat);
  record->OnAudioStat(stat);
}

void CallStatImpl::RecordReport(const ConnectionReport &report) {
  owner_.Check(__func__);
  if (CallRecord *record = store_.Find(report.call_id))
    record->OnConnection(report.local, report.remote);
}

void CallStatImpl::RecordReport(const VideoReport &report) {
  owner_.Check(__func__);
  if (CallRecord *record = store_.Find(report.call_id))
    record->OnVideoStat(
        MakeVideoStat(report.packets, report.decoder, report.estimator, report.retransmit));
}

void CallStatImpl::AddAudioStats(int call_id, const webrtc::JitterAndLostStatistics &packets,
                                 const webrtc::LevelStatistics &levels,
                                 const webrtc::BwEstimatorStatisticReport &estimator,
                                 const webrtc::AudioConcealmeantStatistics &concealment) {
  PostReport(&audio_inbox_, kMsgAudioStats,
             AudioReport{call_id, packets, levels, estimator, concealment});
}

void CallStatImpl::AddVideoStats(int call_id, const webrtc::JitterAndLostStatistics &packets,
                                 const webrtc::VideoDecoderStatistics &decoder,
                                 const webrtc::BwEstimatorStatisticReport &estimator,
                                 const webrtc::VideoRetransmitStatistics &retransmit) {
  PostReport(&video_inbox_, kMsgVideoStats,
             VideoReport{call_id, packets, decoder, estimator, retransmit});
}

void CallStatImpl::ReportAudioChannelStats(int call_id, const AudioChannelStats &stats) {
  PostReport(&audio_inbox_, kMsgAudioStats,
             AudioReport{call_id, {}, stats.levels, {}, {}, stats.jitter_buffer});
}

void CallStatImpl::ReportVideoChannelStats(int call_id, const VideoChannelStats &stats) {
  webrtc::JitterAndLostStatistics packets;
  packets.lost_packets = static_cast<int32_t>(stats.receive.cumulative_lost);
  packets.mean_spread_ms = static_cast<int32_t>(stats.receive.jitter);
  webrtc::BwEstimatorStatisticReport estimator;
  estimator.send_rate.mean = static_cast<int32_t>(stats.bitrates.sent_kbps);
  estimator.receive_rate.mean = static_cast<int32_t>(stats.bitrates.received_kbps);
  estimator.average_rtt_ms = stats.receive.rtt_ms;
  AddVideoStats(call_id, packets, stats.receive.decoder, estimator, stats.bitrates.retransmits);
}

void CallStatImpl::AddHistogram(int call_id, const std::string &name,
                                const std::vector<int> &bounds, const std::vector<int> &values,
                                const HistogramInfo &info) {
  Route(47, call_id, [=](CallRecord *r) { r->OnHistogram(name, bounds, values, info); });
}

// Reports for every active record, and the sink's own state.

// The engine stops the camera at most once in two hours: the periodic mark.
void CallStatImpl::OnCameraStopped() {
  ForEachActive(40, [](CallRecord *r) { r->OnEvent28(); });
}

void CallStatImpl::MarkActiveCalls() {
  ForEachActive(26, [](CallRecord *r) { r->OnEvent21(); });
}

void CallStatImpl::OnDeviceText1(const std::string &text) {
  ForEachActive(30, [=](CallRecord *r) { r->OnDeviceText48(text); });
}

void CallStatImpl::OnVideoEncoderCheck(const webrtc::VideoEncoderStat &check) {
  ForEachActive(49, [=](CallRecord *r) { r->OnEncoderCheck(check); });
}

void CallStatImpl::SetValueTextAll(int value, const std::string &text) {
  if (!enabled_)
    return;
  Post(48, [=] {
    for (const RecordRef &record : RecordList(store_.active()))
      record->OnValueText(value, text);
    WriteBackupNow();
  });
}

void CallStatImpl::OnPermissionStatus1(unsigned status) {
  if (enabled_)
    RunAndWait("ReportEngineValueA", [this, status] {
      for (const RecordRef &record : RecordList(store_.active()))
        record->OnTristate43(static_cast<int>(status));
    });
}

void CallStatImpl::OnPermissionStatus2(unsigned status) {
  if (enabled_)
    RunAndWait("ReportEngineValueB", [this, status] {
      for (const RecordRef &record : RecordList(store_.active()))
        record->OnTristate44(static_cast<int>(status));
    });
}

void CallStatImpl::OnSendVideoCodec(const webrtc::VideoCodec &codec, unsigned frame_rate,
                                    bool mbm) {
  ForEachActive(42, [=](CallRecord *r) { r->OnVideoCodec(codec, static_cast<int>(frame_rate), mbm); });
}

void CallStatImpl::OnSendVoiceCodec(const webrtc::VoiceCodec &codec, bool mbm) {
  ForEachActive(41, [=](CallRecord *r) { r->OnAudioCodec(codec, mbm); });
}

void CallStatImpl::SetAccountId(const std::string &account_id) {
  if (!enabled_)
    return;
  Post(51, [this, account_id] {
    std::lock_guard<std::mutex> hold(lock_);
    account_ = account_id;
  });
}

void CallStatImpl::OnCaptureDeviceStatus(VideoCaptureDeviceType type,
                                         VideoCaptureDeviceLocation location,
                                         DeviceStatusCode status) {
  ForEachActive(27, [=](CallRecord *r) { r->OnVideoDeviceStatus(type, location, status); });
}

void CallStatImpl::OnCaptureDeviceValue(int value) {
  ForEachActive(37, [=](CallRecord *r) { r->OnIntValue(value, false); });
}

void CallStatImpl::OnAudioDeviceStatus(DeviceStatusCode status) {
  ForEachActive(28, [=](CallRecord *r) { r->OnDeviceStatus(status); });
}

void CallStatImpl::OnAudioDevicePath(AudioDevicePathCode path) {
  ForEachActive(29, [=](CallRecord *r) { r->OnAudioDevicePath(path); });
}

void CallStatImpl::OnAudioDeviceText(const std::string &text) {
  ForEachActive(31, [=](CallRecord *r) { r->OnDeviceText49(text); });
}

void CallStatImpl::SetPeerValue(const std::string &key, unsigned value, const std::string &text) {
  if (!enabled_)
    return;
  Post(43, [=] {
    CallRecord *last = store_.LastFinished(key);
    if (!last)
      return;
    last->SetPeerValue(static_cast<int>(value), text);
    store_.QueueLastFinished();
    PublishPending();
  });
}

void CallStatImpl::SetInfo(const std::string &text) {
  if (!enabled_)
    return;
  Post(44, [=] {
    info_ = text;
    for (const RecordRef &record : store_.active())
      record->SetInfo(text);
  });
}

void CallStatImpl::SetPair(const std::string &key, const std::string &value) {
  if (!enabled_)
    return;
  Post(56, [=] {
    for (const RecordRef &record : RecordList(store_.active())) {
      if (key.empty() || record->peer() == key)
        record->OnCustomText(value);
    }
  });
}

void CallStatImpl::OnNetworkType(int type) {
  if (!enabled_)
    return;
  Post(45, [=] {
    network_set_ = true;
    network_type_ = type;
    network_subtype_ = 0;
    for (const RecordRef &record : RecordList(store_.active()))
      record->OnNetwork(type, 0);
  });
}

void CallStatImpl::OnNetworkFlag(bool flag) {
  ForEachActive(46, [=](CallRecord *r) {
    if (flag)
      r->OnEvent29();
  });
}

void CallStatImpl::OnMaskLoadStatus(const std::string &mask_path, int status) {
  if (!enabled_ || status == 1)
    return;
  Post(34, [=] {
    const std::string name = ReadMaskName(mask_path);
    const bool flag = status == 0;
    if ((name != mask_name_ || flag != mask_flag_) && !store_.active().empty()) {
      for (const RecordRef &record : RecordList(store_.active()))
        record->OnName(name, flag);
    }
    mask_name_ = name;
    mask_flag_ = flag;
  });
}

void CallStatImpl::OnMaskState(bool on) {
  if (!enabled_)
    return;
  Post(35, [=] {
    mask_flag_a_ = on;
    if (!on)
      for (const RecordRef &record : RecordList(store_.active()))
        record->OnEvent39();
  });
}

void CallStatImpl::OnMaskFlag(bool on) {
  if (!enabled_)
    return;
  Post(36, [=] {
    mask_flag_b_ = on;
    if (!on)
      for (const RecordRef &record : RecordList(store_.active()))
        record->OnEvent40();
  });
}

// Record signals, backup and publishing.

void CallStatImpl::OnEarlySessionEnd(CallRecord *record, bool flag) {
  // The backup timer lives on "callstat".
  Post(kMsgWriteBackup, [=] { OnRecordChanged(record, flag); });
}

void CallStatImpl::OnRecordChanged(CallRecord * /*record*/, bool now) {
  owner_.Check(__func__);
  if (now) {
    WriteBackupNow();
    return;
  }
  // Each change moves the due time; one timer follows it, so an event costs no queue scan.
  backup_due_ = talk_base::TimeAfter(kBackupDelayMs);
  if (!backup_timer_posted_) {
    backup_timer_posted_ = true;
    PostDelayed(kBackupDelayMs, kMsgWriteBackup, [this] { OnBackupTimer(); });
  }
}

void CallStatImpl::OnBackupTimer() {
  owner_.Check(__func__);
  backup_timer_posted_ = false;
  if (!backup_due_)
    return;
  const int32_t left_ms = talk_base::TimeDiff(*backup_due_, talk_base::Time());
  if (left_ms > 0) {
    backup_timer_posted_ = true;
    PostDelayed(left_ms, kMsgWriteBackup, [this] { OnBackupTimer(); });
    return;
  }
  WriteBackupNow();
}

void CallStatImpl::WriteBackupNow() {
  owner_.Check(__func__);
  backup_due_.reset();
  WriteBackup();
}

void CallStatImpl::OnRecordFinished(CallRecord *record) {
  owner_.Check(__func__);
  WriteBackupNow();
  if (!store_.Finish(record))
    return;
  PostDelayed(kPublishDelayMs, kMsgPublish, [this] { PublishPending(); });
}

void CallStatImpl::OnPublished(const RecordList &records) {
  owner_.Check(__func__);
  store_.Forget(records);
  WriteBackup();
}

void CallStatImpl::WriteBackup() {
  owner_.Check(__func__);
  if (backup_path_.empty())
    return;
  if (!WriteBackupFile(backup_path_, store_.Newest(kMaxBackupRecords)))
    std::fprintf(stderr, "call statistics: the backup file could not be written; removed\n");
}

void CallStatImpl::LoadBackup() {
  owner_.Check(__func__);
  store_.ForgetLastFinished();
  if (auto stored = LoadBackupFile(backup_path_)) {
    for (const voip_stat_proto::CallRecord &message : *stored)
      store_.Restore(new talk_base::RefCountedObject<CallRecord>(thread_, NextCallId(), message));
  }
  PublishPending();
}

void CallStatImpl::PublishPending() {
  owner_.Check(__func__);
  thread_->Clear(this, kMsgPublish);
  store_.DropEmptyMasksRecords();
  if (!publisher_ || !store_.HasPending())
    return;
  publisher_->Publish(store_.TakePending());
}

void CallStatImpl::EnsurePublisher() {
  owner_.Check(__func__);
  if (publisher_)
    return;
  std::string fallback_id;
  {
    std::lock_guard<std::mutex> hold(lock_);
    fallback_id = settings_.fallback_upload_id;
  }
  publisher_ = std::make_unique<Publisher>(thread_, fallback_id);
  publisher_->SignalPublished.connect(this, &CallStatImpl::OnPublished);
}

void CallStatImpl::ConfigurePublisher(const std::string *client_tag, const std::string *servers,
                                      const ProxyPrms *proxy) {
  owner_.Check(__func__);
  EnsurePublisher();
  if (client_tag)
    publisher_->SetClientTag(*client_tag);
  if (proxy)
    publisher_->SetProxy(proxy->type, proxy->address, proxy->user, proxy->password);
  if (servers)
    publisher_->SetServers(*servers);
  PublishPending();
}

void CallStatImpl::EnablePublisher(bool on, const std::string &build_tag,
                                   const std::string &data_path,
                                   const std::string &call_service_host) {
  if (!on) {
    if (enabled_.exchange(false))
      RunAndWait("Enable", [this] { WriteBackup(); });
    return;
  }
  std::string servers = call_service_host;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (servers.empty())
      servers = settings_.default_servers;
  }
  const std::string path = data_path + "/" + kBackupFileName;
  RunAndWait("Enable", [=] {
    backup_path_ = path;
    ConfigurePublisher(&build_tag, &servers, nullptr);
    if (!loaded_) {
      loaded_ = true;
      LoadBackup();
    }
  });
  enabled_ = true;
}

void CallStatImpl::SetProxySettings(int kind, const std::string &address, const std::string &user,
                                    const std::string &password) {
  // The password goes straight to the publisher's proxy record; the sink keeps no copy.
  const ProxyPrms proxy{kind, address, user, password};
  RunAndWait("SetProxy", [this, proxy] { ConfigurePublisher(nullptr, nullptr, &proxy); });
}

void CallStatImpl::Shutdown() {
  owner_.Check(__func__);
  WriteBackup();
  thread_->Clear(this);
  audio_inbox_.Clear();
  video_inbox_.Clear();
  connection_inbox_.Clear();
  publisher_.reset();
  store_.Clear();
  enabled_ = false;
}

} // namespace call_stat
} // namespace voip
