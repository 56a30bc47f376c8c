/*
 * Collects per-call statistics into records and passes them to an outbox for backup and
 * publishing. One process-wide sink is built on demand together with its own "callstat" thread.
 * Public methods may be called from other threads: they package their arguments into work for the
 * router, which either waits for it or queues it, and the records are created and changed by that
 * work. Reports for one call go by call id, while device, network and mask reports go to the
 * active records. Some of that state is also kept, so that calls created later start with it.
 * EnablePublisher opens and closes the gate that most reports pass through.
 */
#include "libvoip/src/call_stat/call_stat_impl.h"

#include <fstream>

#include "base/thread.h"
#include "libvoip/src/call_stat/backup_store.h"
#include "libvoip/voip2/protocol/signaling_data_reader.h"

namespace voip {
namespace call_stat {
namespace {

constexpr size_t kSessionIdLength = 16;
constexpr size_t kMaxMaskFileBytes = 1 << 20;
constexpr const char *kUnknownMask = "<unknown>";

// Copies the id so that work run on another thread does not depend on the caller's buffer. A
// non-null pointer must have at least 16 readable bytes, since no length is passed. Null gives an
// empty vector.
std::vector<uint8_t> SessionBytes(const uint8_t *session_id) {
  if (!session_id)
    return {};
  return std::vector<uint8_t>(session_id, session_id + kSessionIdLength);
}

// Process-wide sink and its thread.
std::mutex &GlobalLock() {
  // A function-local static is constructed on first use, and thread-safely, so callers do not
  // depend on the initialization order of globals.
  static std::mutex lock;
  return lock;
}
talk_base::Thread *global_thread = nullptr;
CallStatImpl *global_sink = nullptr;
// Outlives the sink: settings stored here before the first GetCallStat, or between a
// DestroyCallStat and the next GetCallStat, are handed to the next sink's constructor. Access it
// with GlobalLock held.
CallStatSettings &GlobalSettings() {
  static CallStatSettings settings;
  return settings;
}

} // namespace

// Starts the thread and builds the sink on the first call; later calls return the same object. The
// caller does not own the pointer, which is valid only until DestroyCallStat. Returns null if the
// thread cannot be created or started.
CallStatInt *GetCallStat() {
  std::lock_guard<std::mutex> hold(GlobalLock());
  if (!global_thread) {
    std::unique_ptr<talk_base::Thread> thread = talk_base::CreateNamedThread("callstat");
    if (!thread || !thread->Start())
      return nullptr;
    // Ownership moves to the global only after a successful start. On failure the unique_ptr frees
    // the thread, global_thread stays null, and the next call tries again.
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
    // Runs Shutdown and the delete on the sink's own thread, because Shutdown checks that it is
    // called there.
    struct ShutdownHandler : talk_base::MessageHandler {
      explicit ShutdownHandler(CallStatImpl *sink) : sink(sink) {}
      void OnMessage(talk_base::Message *) override {
        sink->Shutdown();
        delete sink;
      }
      CallStatImpl *sink;
    } handler(sink);
    // Send blocks until the handler has run. That is what allows the handler to live on this stack
    // frame, and it guarantees the sink is gone before the thread is stopped below.
    global_thread->Send(&handler, CallStatImpl::kMsgShutdown);
    global_sink = nullptr;
  }
  global_thread->Stop();
  delete global_thread;
  global_thread = nullptr;
}

// Works before or after the sink exists: the global copy serves a sink built later, and an
// existing sink is updated directly. Lock order here is GlobalLock first, then the sink's lock_,
// so code holding lock_ must not take GlobalLock.
void SetCallStatSettings(const CallStatSettings &settings) {
  std::lock_guard<std::mutex> hold(GlobalLock());
  GlobalSettings() = settings;
  if (global_sink)
    global_sink->SetSettings(settings);
}

// The result separates two cases: an empty string means no mask path was given, while "<unknown>"
// means there was a path but no usable name behind it. ApplyDefaults relies on this, since it
// skips only an empty name.
std::string ReadMaskName(const std::string &mask_path) {
  if (mask_path.empty())
    return "";
  std::ifstream file(mask_path, std::ios::binary);
  if (!file)
    return kUnknownMask;
  // Reserves the full 1,048,576 bytes up front, which also caps how much of the file is read;
  // anything beyond that is cut off.
  std::string text(kMaxMaskFileBytes, '\0');
  file.read(&text[0], static_cast<std::streamsize>(text.size()));
  // A file shorter than the buffer makes read() set the fail bit, so the stream state is not
  // tested here. gcount() gives the real size: a 300-byte file leaves a text of 300 bytes.
  text.resize(static_cast<size_t>(file.gcount()));
  const voip2::SignalingDataReader reader(text);
  const Json::Value &root = reader.root();
  if (!root.isObject() || !root.isMember("name") || !root["name"].isString())
    return kUnknownMask;
  const std::string name = root["name"].asString();
  return name.empty() ? kUnknownMask : name;
}

// The router and the outbox are both given the address of store_, so they work on the same set of
// records as the sink.
CallStatImpl::CallStatImpl(talk_base::Thread *thread, const CallStatSettings &settings)
    : thread_(thread), owner_("CallStatImpl", thread), store_(thread),
      router_(thread, this, &store_), outbox_(thread, this, &store_), settings_(settings) {}

CallStatImpl::~CallStatImpl() = default;

void CallStatImpl::SetSettings(const CallStatSettings &settings) {
  std::lock_guard<std::mutex> hold(lock_);
  settings_ = settings;
}

// Returns a copy taken under lock_, for threads other than the sink's. Work already on the sink's
// thread reads account_ directly, because SetAccountId's work is what changes it.
std::string CallStatImpl::AccountId() {
  std::lock_guard<std::mutex> hold(lock_);
  return account_;
}

std::string CallStatImpl::FallbackUploadId() {
  std::lock_guard<std::mutex> hold(lock_);
  return settings_.fallback_upload_id;
}

// Runs work through the router and blocks for its result. kNoCall stands for three outcomes: the
// router is closed, the work did not run, or the work itself returned it.
int CallStatImpl::SyncCallId(const char *operation, std::function<int()> work) {
  if (!router_.is_open())
    return kNoCall;
  return router_.RunAndWait(operation, std::move(work)).value_or(kNoCall);
}

void CallStatImpl::OnMessage(talk_base::Message *message) { router_.Deliver(message); }

size_t CallStatImpl::record_count() { return store_.size(); }

std::optional<voip_stat_proto::CallRecord> CallStatImpl::RecordCopy(int call_id) {
  // The result is shared between this frame and the lambda, so the storage exists as long as
  // either side holds it. It stays empty when the id is not found.
  auto copy = std::make_shared<std::optional<voip_stat_proto::CallRecord>>();
  const bool ran = router_.RunAndWait("RecordCopy", [this, call_id, copy] {
    if (CallRecord *record = store_.Find(call_id))
      *copy = record->message();
  });
  return ran ? *copy : std::nullopt;
}

// Records.

RecordRef CallStatImpl::CreateRecord(const std::string &account, const std::string &peer) {
  // Must run on the sink's thread. An empty peer is refused before NextCallId is reached, so a
  // rejected call uses up no id.
  owner_.Check(__func__);
  if (peer.empty())
    return nullptr;
  RecordRef record(
      new talk_base::RefCountedObject<CallRecord>(thread_, NextCallId(), account, peer));
  // The outbox is connected before SetInfo and before the caller's first events, so changes made
  // from the very beginning can reach it.
  record->SignalEventAdded.connect(&outbox_, &RecordOutbox::OnRecordChanged);
  record->SignalFinished.connect(&outbox_, &RecordOutbox::OnRecordFinished);
  record->SetInfo(info_);
  store_.Add(record);
  return record;
}

// Replays the kept sink-wide state into a new record, which was not active when that state was
// reported. For example, after OnMaskState(false) with no call running, the next record still gets
// OnEvent39 here. Callers apply this after the event that creates the call.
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

// Stores the session id, then links the record to the earliest active one with the same id.
// "Earliest" means the lowest call id. If that one started at tick 4200 and this one at 5000, the
// delta is 800; if this record is itself the earliest, no delta is set.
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

// Shared path of the three invited and conference variants. Kind 0 selects OnStatus25, 1 selects
// OnStatus26 and anything else OnStatus27; flag1 and flag2 matter only for kind 0.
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
  // Returns early without taking lock_ for the account. SyncCallId tests the gate again, so a
  // close in between is still noticed.
  if (!router_.is_open())
    return kNoCall;
  return CreateByParams(0, AccountId(), peer_id, SessionBytes(session_id), inviter, timeout, audio,
                        video);
}

int CallStatImpl::CreateInvitedPeerCall(const std::string &peer_id, const uint8_t *session_id,
                                        const std::string &inviter, unsigned timeout) {
  if (!router_.is_open())
    return kNoCall;
  return CreateByParams(1, AccountId(), peer_id, SessionBytes(session_id), inviter, timeout, false,
                        false);
}

int CallStatImpl::CreateConferencePeerCall(const std::string &account_id,
                                           const std::string &peer_id, const uint8_t *session_id,
                                           const std::string &inviter, unsigned timeout) {
  // The account comes from the caller here, so AccountId is not consulted; the open check is left
  // to SyncCallId.
  return CreateByParams(2, account_id, peer_id, SessionBytes(session_id), inviter, timeout, false,
                        false);
}

// Handles a repeated invite as well as a new one. An active record with the same account, peer and
// session is reused and its id returned, so a duplicate invite creates no second record. If only
// account and peer match, that record is told it was superseded and a new one is created.
int CallStatImpl::CreateIncomingCall(const std::string &peer_id, bool video,
                                     const uint8_t *session_id, const std::string &signaling,
                                     bool call_settings) {
  const std::vector<uint8_t> session = SessionBytes(session_id);
  return SyncCallId("OnIncomingInvite", [=] {
    // Has to be built the same way as CallRecord::key(): account "a" and peer "b" give "a b".
    const std::string key = account_ + " " + peer_id;
    CallRecord *by_key = nullptr;
    CallRecord *by_session = nullptr;
    for (const RecordRef &record : store_.active()) {
      if (record->key() != key)
        continue;
      // The loop has no break, so with several matches the last one in the active list wins.
      // OnSuperseded is called after the loop, not within it, so it cannot disturb the iteration.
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

// Unlike the creating methods, this asks the store directly on the calling thread, and it takes
// the id's length from the caller instead of assuming 16 bytes.
int CallStatImpl::LookupCall(const std::string &peer_id, const uint8_t *session_id, size_t length) {
  if (!router_.is_open() || !session_id || length == 0)
    return kNoCall;
  const int call_id = store_.Lookup(peer_id, std::vector<uint8_t>(session_id, session_id + length));
  return call_id > 0 ? call_id : kNoCall;
}

// Per-call reports.

void CallStatImpl::OnAnswerReceived(int call_id, AnswerCode code, bool video,
                                    const std::string &signaling) {
  // The first argument of Route is the router's message id, not the number in the record method's
  // name; the two often differ, as with id 11 and OnAnswer9 below. The lambdas capture by value,
  // so the strings stay valid after the caller returns.
  router_.Route(10, call_id, [=](CallRecord *r) { r->OnAnswer10(code, video, signaling); });
}

void CallStatImpl::OnAnswerSent(int call_id, AnswerCode code, bool video,
                                const std::string &signaling) {
  router_.Route(11, call_id, [=](CallRecord *r) { r->OnAnswer9(code, video, signaling); });
}

void CallStatImpl::OnAudioSendChanged(int call_id, bool on) {
  router_.Route(21, call_id, [=](CallRecord *r) { r->OnLocalAudio(on); });
}

void CallStatImpl::OnVideoSendChanged(int call_id, bool on) {
  router_.Route(22, call_id, [=](CallRecord *r) { r->OnLocalVideo(on); });
}

void CallStatImpl::OnCallAccepted(int call_id) {
  router_.Route(2, call_id, [](CallRecord *r) { r->OnEvent2(); });
}

void CallStatImpl::OnCallDeclined(int call_id) {
  router_.Route(3, call_id, [](CallRecord *r) { r->OnEvent3(); });
}

void CallStatImpl::OnCallEnded(int call_id, int end_code) {
  if (!router_.is_open() || call_id <= 0)
    return;
  // Waits instead of queueing, so when this returns after the work has run, the record has already
  // been told that the call ended. The gate and the id are tested by hand above because RunAndWait
  // also works while the router is closed.
  router_.RunAndWait("EndCall", [=] {
    if (CallRecord *record = store_.Find(call_id))
      record->OnEnded(end_code);
  });
}

void CallStatImpl::OnIceConfigRequested(int call_id) {
  router_.Route(5, call_id, [](CallRecord *r) { r->OnEvent5(); });
}

void CallStatImpl::OnAllocationResult(int call_id, bool failed) {
  router_.Route(6, call_id, [=](CallRecord *r) { r->OnEvent6(failed); });
}

void CallStatImpl::OnInviteSent(int call_id, bool video, const std::string &signaling) {
  router_.Route(7, call_id, [=](CallRecord *r) { r->OnMessage7(video, signaling); });
}

void CallStatImpl::OnSessionGuid(int call_id, const uint8_t *session_id) {
  if (!router_.is_open() || call_id <= 0)
    return;
  const std::vector<uint8_t> session = SessionBytes(session_id);
  // Waits for the id to be stored. An unknown call id is ignored, and a null session_id arrives
  // here as an empty id.
  router_.RunAndWait("SetSessionId", [=] {
    if (CallRecord *record = store_.Find(call_id))
      SetSessionIdOnThread(record, session);
  });
}

void CallStatImpl::OnTransportMsgReceived(int call_id, const std::string &signaling) {
  router_.Route(12, call_id, [=](CallRecord *r) { r->OnMessage11(signaling); });
}

void CallStatImpl::OnTransportMsgSent(int call_id, const std::string &signaling) {
  router_.Route(13, call_id, [=](CallRecord *r) { r->OnMessage12(signaling); });
}

void CallStatImpl::OnRingingReceived(int call_id) {
  // The peer-state message carries no text of its own, so the record keeps nothing of it.
  router_.Route(15, call_id, [](CallRecord *r) { r->OnText(std::string()); });
}

void CallStatImpl::OnEarlyMedia(int call_id, int value) {
  router_.Route(16, call_id, [=](CallRecord *r) { r->OnFlag30(value != 0); });
}

void CallStatImpl::ReportStunServer(int call_id, const std::string &server) {
  router_.Route(17, call_id, [=](CallRecord *r) { r->OnIpAddress(server); });
}

void CallStatImpl::ReportRelayServers(int call_id,
                                      const std::vector<cricket::RelayServerConfig> &relays) {
  router_.Route(18, call_id, [=](CallRecord *r) { r->OnListValue(relays); });
}

void CallStatImpl::ReportPeerMediaState(int call_id, bool audio, bool video) {
  router_.Route(20, call_id, [=](CallRecord *r) { r->OnRemoteMedia(audio, video); });
}

void CallStatImpl::ReportConnection(int call_id, ConnectionState audio,
                                    const cricket::Candidate &audio_local, ConnectionState video,
                                    const cricket::Candidate &video_local) {
  // Only what the record keeps of the candidates travels.
  router_.Report(ReportRouter::ConnectionReport{call_id, ConnectionSide::Of(audio, audio_local),
                                                ConnectionSide::Of(video, video_local)});
}

void CallStatImpl::ReportVoiceQuality(int /*call_id*/, unsigned /*value*/) {
  // The quality value is not part of the record.
}

// Type 0 is dropped before routing, so a later 0 does not overwrite a type already recorded.
void CallStatImpl::SetCallProxyType(int call_id, int type) {
  if (type == 0)
    return;
  router_.Route(19, call_id, [=](CallRecord *r) { r->OnProxyType(type); });
}

void CallStatImpl::ReportZrtpState(int call_id, int state, int code) {
  router_.Route(25, call_id, [=](CallRecord *r) { r->OnResult(state, code); });
}

void CallStatImpl::AddAudioStats(int call_id, const webrtc::JitterAndLostStatistics &packets,
                                 const webrtc::LevelStatistics &levels,
                                 const webrtc::BwEstimatorStatisticReport &estimator,
                                 const webrtc::AudioConcealmeantStatistics &concealment) {
  router_.Report(ReportRouter::AudioReport{call_id, packets, levels, estimator, concealment});
}

void CallStatImpl::AddVideoStats(int call_id, const webrtc::JitterAndLostStatistics &packets,
                                 const webrtc::VideoDecoderStatistics &decoder,
                                 const webrtc::BwEstimatorStatisticReport &estimator,
                                 const webrtc::VideoRetransmitStatistics &retransmit) {
  router_.Report(ReportRouter::VideoReport{call_id, packets, decoder, estimator, retransmit});
}

void CallStatImpl::ReportAudioChannelStats(int call_id, const AudioChannelStats &stats) {
  // Only levels and jitter buffer data are available from this source; the empty braces stand for
  // packets, estimator and concealment. Field order matters, as this is positional initialization.
  router_.Report(ReportRouter::AudioReport{call_id, {}, stats.levels, {}, {}, stats.jitter_buffer});
}

// Translates the channel's figures into the structures AddVideoStats takes, so both sources share
// one path. Jitter of 12 becomes mean_spread_ms 12, and the sent and received kbps become the mean
// send and receive rates.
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
  router_.Route(47, call_id, [=](CallRecord *r) { r->OnHistogram(name, bounds, values, info); });
}

// Reports for every active record, and the sink's own state.

// The engine stops the camera at most once in two hours: the periodic mark.
void CallStatImpl::OnCameraStopped() {
  router_.ForEachActive(40, [](CallRecord *r) { r->OnEvent28(); });
}

void CallStatImpl::MarkActiveCalls() {
  router_.ForEachActive(26, [](CallRecord *r) { r->OnEvent21(); });
}

void CallStatImpl::OnDeviceText1(const std::string &text) {
  router_.ForEachActive(30, [=](CallRecord *r) { r->OnDeviceText48(text); });
}

void CallStatImpl::OnVideoEncoderCheck(const webrtc::VideoEncoderStat &check) {
  router_.ForEachActive(49, [=](CallRecord *r) { r->OnEncoderCheck(check); });
}

void CallStatImpl::SetValueTextAll(int value, const std::string &text) {
  router_.PostWhileOpen(48, [=] {
    // Iterates over a copy of the list, whose references keep the records alive, so a record
    // leaving the active list during its callback does not break the loop. The other loops over
    // RecordList do the same.
    for (const RecordRef &record : RecordList(store_.active()))
      record->OnValueText(value, text);
    // Runs in the same piece of work as the loop, so the backup is written after the new value has
    // reached the records.
    outbox_.WriteBackupNow();
  });
}

void CallStatImpl::OnPermissionStatus1(unsigned status) {
  router_.WaitForEachActive("ReportEngineValueA",
                            [=](CallRecord *r) { r->OnTristate43(static_cast<int>(status)); });
}

void CallStatImpl::OnPermissionStatus2(unsigned status) {
  router_.WaitForEachActive("ReportEngineValueB",
                            [=](CallRecord *r) { r->OnTristate44(static_cast<int>(status)); });
}

void CallStatImpl::OnSendVideoCodec(const webrtc::VideoCodec &codec, unsigned frame_rate,
                                    bool mbm) {
  router_.ForEachActive(
      42, [=](CallRecord *r) { r->OnVideoCodec(codec, static_cast<int>(frame_rate), mbm); });
}

void CallStatImpl::OnSendVoiceCodec(const webrtc::VoiceCodec &codec, bool mbm) {
  router_.ForEachActive(41, [=](CallRecord *r) { r->OnAudioCodec(codec, mbm); });
}

void CallStatImpl::SetAccountId(const std::string &account_id) {
  router_.PostWhileOpen(51, [this, account_id] {
    // lock_ is needed although this runs as the sink's own work, because AccountId reads the
    // string from other threads.
    std::lock_guard<std::mutex> hold(lock_);
    account_ = account_id;
  });
}

void CallStatImpl::OnCaptureDeviceStatus(VideoCaptureDeviceType type,
                                         VideoCaptureDeviceLocation location,
                                         DeviceStatusCode status) {
  router_.ForEachActive(27, [=](CallRecord *r) { r->OnVideoDeviceStatus(type, location, status); });
}

void CallStatImpl::OnCaptureDeviceValue(int value) {
  router_.ForEachActive(37, [=](CallRecord *r) { r->OnIntValue(value, false); });
}

void CallStatImpl::OnAudioDeviceStatus(DeviceStatusCode status) {
  router_.ForEachActive(28, [=](CallRecord *r) { r->OnDeviceStatus(status); });
}

void CallStatImpl::OnAudioDevicePath(AudioDevicePathCode path) {
  router_.ForEachActive(29, [=](CallRecord *r) { r->OnAudioDevicePath(path); });
}

void CallStatImpl::OnAudioDeviceText(const std::string &text) {
  router_.ForEachActive(31, [=](CallRecord *r) { r->OnDeviceText49(text); });
}

void CallStatImpl::SetPeerValue(const std::string &key, unsigned value, const std::string &text) {
  router_.PostWhileOpen(43, [=] {
    // Amends a call that has already finished, so it looks among finished records rather than
    // active ones; without a match the value is dropped. The value must be set before the record
    // is queued and published, or the published data would lack it.
    CallRecord *last = store_.LastFinished(key);
    if (!last)
      return;
    last->SetPeerValue(static_cast<int>(value), text);
    store_.QueueLastFinished();
    outbox_.PublishPending();
  });
}

void CallStatImpl::SetInfo(const std::string &text) {
  router_.PostWhileOpen(44, [=] {
    // Kept for CreateRecord, which gives it to each later record; the loop covers those already
    // active.
    info_ = text;
    for (const RecordRef &record : store_.active())
      record->SetInfo(text);
  });
}

void CallStatImpl::SetPair(const std::string &key, const std::string &value) {
  router_.PostWhileOpen(56, [=] {
    for (const RecordRef &record : RecordList(store_.active())) {
      // An empty key addresses every active record, otherwise only those with that peer. The value
      // is not kept, so calls created afterwards do not receive it.
      if (key.empty() || record->peer() == key)
        record->OnCustomText(value);
    }
  });
}

void CallStatImpl::OnNetworkType(int type) {
  router_.PostWhileOpen(45, [=] {
    // Tells "never reported" apart from a reported type of 0, so ApplyDefaults passes nothing on
    // until a type has arrived.
    network_set_ = true;
    network_type_ = type;
    network_subtype_ = 0;
    for (const RecordRef &record : RecordList(store_.active()))
      record->OnNetwork(type, 0);
  });
}

void CallStatImpl::OnNetworkFlag(bool flag) {
  router_.ForEachActive(46, [=](CallRecord *r) {
    if (flag)
      r->OnEvent29();
  });
}

// Status 1 is ignored entirely. Of the rest, 0 gives a true flag and any other value a false one,
// together with the name read from the mask file.
void CallStatImpl::OnMaskLoadStatus(const std::string &mask_path, int status) {
  if (status == 1)
    return;
  router_.PostWhileOpen(34, [=] {
    // The file is read inside the posted work, which keeps disk access off the calling thread.
    const std::string name = ReadMaskName(mask_path);
    const bool flag = status == 0;
    // Compares with the kept values before they are replaced below, so only a change is reported.
    // The same mask reported twice with status 0 yields one OnName per record, not two. With no
    // active call the values are just remembered for ApplyDefaults.
    if ((name != mask_name_ || flag != mask_flag_) && !store_.active().empty()) {
      for (const RecordRef &record : RecordList(store_.active()))
        record->OnName(name, flag);
    }
    mask_name_ = name;
    mask_flag_ = flag;
  });
}

void CallStatImpl::OnMaskState(bool on) {
  SetMaskSwitch(35, &mask_flag_a_, on, &CallRecord::OnEvent39);
}

void CallStatImpl::OnMaskFlag(bool on) {
  SetMaskSwitch(36, &mask_flag_b_, on, &CallRecord::OnEvent40);
}

// Only switching off produces an event on the active records; switching on just updates the flag,
// which then stops ApplyDefaults from sending the off event to new records. kept points at a
// member of this sink, so it must not be given the address of a local.
void CallStatImpl::SetMaskSwitch(uint32_t id, bool *kept, bool on,
                                 void (CallRecord::*off_event)()) {
  router_.PostWhileOpen(id, [=] {
    *kept = on;
    if (!on)
      for (const RecordRef &record : RecordList(store_.active()))
        (record.get()->*off_event)();
  });
}

// Backup and publishing.

void CallStatImpl::OnEarlySessionEnd(CallRecord *record, bool flag) {
  // The backup timer lives on "callstat".
  router_.Post(kMsgWriteBackup, [=] { outbox_.OnRecordChanged(record, flag); });
}

void CallStatImpl::EnablePublisher(bool on, const std::string &build_tag,
                                   const std::string &data_path,
                                   const std::string &call_service_host) {
  if (!on) {
    // The backup is written only if Close returns true. It is written after closing, which relies
    // on RunAndWait still running work while the router is closed.
    if (router_.Close())
      router_.RunAndWait("Enable", [this] { outbox_.WriteBackup(); });
    return;
  }
  std::string servers = call_service_host;
  {
    // The lock covers only this block. The work below calls FallbackUploadId, which takes lock_
    // itself on the sink's thread; holding the non-recursive mutex while waiting for that work
    // would deadlock.
    std::lock_guard<std::mutex> hold(lock_);
    if (servers.empty())
      servers = settings_.default_servers;
  }
  const std::string path = data_path + "/" + kBackupFileName;
  router_.RunAndWait("Enable", [=] { outbox_.Open(path, FallbackUploadId(), build_tag, servers); });
  // Opened last, so that gated reports get through only after the outbox has been given its path,
  // upload id and servers.
  router_.Open();
}

void CallStatImpl::SetProxySettings(int kind, const std::string &address, const std::string &user,
                                    const std::string &password) {
  // The password goes straight to the publisher's proxy record; the sink keeps no copy.
  const ProxyPrms proxy{kind, address, user, password};
  // Does not depend on the gate, so a proxy can be set before EnablePublisher turns publishing on.
  router_.RunAndWait("SetProxy", [this, proxy] {
    outbox_.SetProxy(FallbackUploadId(), proxy.type, proxy.address, proxy.user, proxy.password);
  });
}

// Must run on the sink's thread, and DestroyCallStat deletes the sink right after it. The outbox
// is closed while the records still exist, and messages queued for this object are removed so that
// none is delivered to it after deletion.
void CallStatImpl::Shutdown() {
  owner_.Check(__func__);
  outbox_.Close();
  thread_->Clear(this);
  router_.Clear();
  store_.Clear();
  router_.Close();
}

} // namespace call_stat
} // namespace voip
