// The process-wide statistics sink: its ReportRouter carries every report onto its own thread
// "callstat", its RecordStore keeps one CallRecord per call, and its RecordOutbox writes the
// unsent records to the backup file and hands finished ones to the Publisher. Any thread may
// report; FindCall, Enable and SetProxy run on the caller's thread under the sink's lock.
// Operations that answer wait for "callstat" at most kSyncLimitMs and then give their failure
// result.
#ifndef LIBVOIP_SRC_CALL_STAT_CALL_STAT_IMPL_H_
#define LIBVOIP_SRC_CALL_STAT_CALL_STAT_IMPL_H_

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/message_handler.h"
#include "base/sigslot.h"
#include "base/thread_checker.h"
#include "libvoip/src/call_stat/call_record.h"
#include "libvoip/src/call_stat/call_stat_int.h"
#include "libvoip/src/call_stat/publisher.h"
#include "libvoip/src/call_stat/record_outbox.h"
#include "libvoip/src/call_stat/record_store.h"
#include "libvoip/src/call_stat/report_router.h"

namespace talk_base {
class Thread;
} // namespace talk_base

namespace voip {
namespace call_stat {

// What the engine's settings say of the upload; given before the sink is enabled.
struct CallStatSettings {
  // Used when the engine names no server: "host[:port]" entries separated by ";". Empty: nothing
  // is uploaded and records wait in the backup file.
  std::string default_servers;
  // 16 lowercase hexadecimal characters, the upload id when no random one can be drawn.
  std::string fallback_upload_id = "5e1f0c3a9b7d2486";
};

// The sink, made with its thread "callstat" on first use; null only when neither could be
// made.
CallStatInt *GetCallStat();
// Stops the sink (the backup file is written) and then its thread; nothing when never made.
void DestroyCallStat();
// Applies to the sink made by GetCallStat (now, or when it is made).
void SetCallStatSettings(const CallStatSettings &settings);

class CallStatImpl : public CallStatInt,
                     public talk_base::MessageHandler,
                     public sigslot::has_slots {
public:
  static constexpr int kBackupDelayMs = RecordOutbox::kBackupDelayMs;
  static constexpr int kPublishDelayMs = RecordOutbox::kPublishDelayMs;
  static constexpr int kSyncLimitMs = ReportRouter::kSyncLimitMs;

  // Message ids of the thread.
  enum MessageId : uint32_t {
    kMsgConnection = ReportRouter::kConnectionMessage,
    kMsgAudioStats = ReportRouter::kAudioStatsMessage,
    kMsgVideoStats = ReportRouter::kVideoStatsMessage,
    kMsgShutdown = 50,
    kMsgWriteBackup = RecordOutbox::kWriteBackupMessage,
    kMsgLoadBackup = 53,
    kMsgPublish = RecordOutbox::kPublishMessage,
    kMsgConfigurePublisher = 55,
  };

  struct ProxyPrms {
    int type = 0;
    std::string address;
    std::string user;
    std::string password;
  };

  CallStatImpl(talk_base::Thread *thread, const CallStatSettings &settings);
  ~CallStatImpl() override;

  // On "callstat": writes the backup file and drops records and publisher.
  void Shutdown();
  void SetSettings(const CallStatSettings &settings);

  // CallStatInt.
  int CreateConferenceCall(const std::string &peer_id, const uint8_t *session_id,
                           const std::string &inviter, bool audio, bool video,
                           unsigned timeout) override;
  int CreateInvitedPeerCall(const std::string &peer_id, const uint8_t *session_id,
                            const std::string &inviter, unsigned timeout) override;
  int CreateConferencePeerCall(const std::string &account_id, const std::string &peer_id,
                               const uint8_t *session_id, const std::string &inviter,
                               unsigned timeout) override;
  int CreateIncomingCall(const std::string &peer_id, bool video, const uint8_t *session_id,
                         const std::string &signaling, bool call_settings) override;
  int CreateOutgoingCall(const std::string &peer_id) override;
  int LookupCall(const std::string &peer_id, const uint8_t *session_id, size_t length) override;
  void OnAnswerReceived(int call_id, AnswerCode code, bool video,
                        const std::string &signaling) override;
  void OnAnswerSent(int call_id, AnswerCode code, bool video,
                    const std::string &signaling) override;
  void OnAudioSendChanged(int call_id, bool on) override;
  void OnVideoSendChanged(int call_id, bool on) override;
  void OnCallAccepted(int call_id) override;
  void OnCallDeclined(int call_id) override;
  void OnCallEnded(int call_id, int end_code) override;
  void OnCameraStopped() override;
  void OnIceConfigRequested(int call_id) override;
  void OnAllocationResult(int call_id, bool failed) override;
  void OnInviteSent(int call_id, bool video, const std::string &signaling) override;
  void OnSessionGuid(int call_id, const uint8_t *session_id) override;
  void OnPermissionStatus1(unsigned status) override;
  void OnPermissionStatus2(unsigned status) override;
  void OnSendVideoCodec(const webrtc::VideoCodec &codec, unsigned frame_rate, bool mbm) override;
  void OnSendVoiceCodec(const webrtc::VoiceCodec &codec, bool mbm) override;
  void OnTransportMsgReceived(int call_id, const std::string &signaling) override;
  void OnTransportMsgSent(int call_id, const std::string &signaling) override;
  void OnRingingReceived(int call_id) override;
  void OnEarlyMedia(int call_id, int value) override;
  void SetAccountId(const std::string &account_id) override;
  void OnCaptureDeviceStatus(VideoCaptureDeviceType type, VideoCaptureDeviceLocation location,
                             DeviceStatusCode status) override;
  void OnCaptureDeviceValue(int value) override;
  void EnablePublisher(bool on, const std::string &build_tag, const std::string &data_path,
                       const std::string &call_service_host) override;
  void SetProxySettings(int kind, const std::string &address, const std::string &user,
                        const std::string &password) override;
  void OnEarlySessionEnd(CallRecord *record, bool flag) override;
  void OnAudioDeviceStatus(DeviceStatusCode status) override;
  void OnAudioDevicePath(AudioDevicePathCode path) override;
  void OnAudioDeviceText(const std::string &text) override;
  void SetPeerValue(const std::string &key, unsigned value, const std::string &text) override;
  void SetInfo(const std::string &text) override;
  void SetPair(const std::string &key, const std::string &value) override;
  void OnNetworkType(int type) override;
  void OnNetworkFlag(bool flag) override;
  void OnMaskLoadStatus(const std::string &mask_path, int status) override;
  void OnMaskState(bool on) override;
  void OnMaskFlag(bool on) override;
  void AddHistogram(int call_id, const std::string &name, const std::vector<int> &bounds,
                    const std::vector<int> &values, const HistogramInfo &info) override;
  void SetCallProxyType(int call_id, int type) override;
  void MarkActiveCalls() override;
  void OnDeviceText1(const std::string &text) override;
  void SetValueTextAll(int value, const std::string &text) override;
  void OnVideoEncoderCheck(const webrtc::VideoEncoderStat &check) override;

  // MediaCallStat.
  void ReportStunServer(int call_id, const std::string &server) override;
  void ReportRelayServers(int call_id,
                          const std::vector<cricket::RelayServerConfig> &relays) override;
  void ReportPeerMediaState(int call_id, bool audio, bool video) override;
  void ReportConnection(int call_id, ConnectionState audio, const cricket::Candidate &audio_local,
                        ConnectionState video, const cricket::Candidate &video_local) override;
  void ReportVoiceQuality(int call_id, unsigned value) override;
  void ReportZrtpState(int call_id, int state, int code) override;
  void ReportAudioChannelStats(int call_id, const AudioChannelStats &stats) override;
  void ReportVideoChannelStats(int call_id, const VideoChannelStats &stats) override;

  // The stream statistics as the media channels' own reports give them.
  void AddAudioStats(int call_id, const webrtc::JitterAndLostStatistics &packets,
                     const webrtc::LevelStatistics &levels,
                     const webrtc::BwEstimatorStatisticReport &estimator,
                     const webrtc::AudioConcealmeantStatistics &concealment);
  void AddVideoStats(int call_id, const webrtc::JitterAndLostStatistics &packets,
                     const webrtc::VideoDecoderStatistics &decoder,
                     const webrtc::BwEstimatorStatisticReport &estimator,
                     const webrtc::VideoRetransmitStatistics &retransmit);

  void OnMessage(talk_base::Message *message) override;

  // For tests and diagnostics: the records not yet published, and a copy of one record's
  // message (empty when unknown), read on "callstat".
  size_t record_count();
  std::optional<voip_stat_proto::CallRecord> RecordCopy(int call_id);
  Publisher *publisher() const { return outbox_.publisher(); }
  const std::string &backup_path() const { return outbox_.backup_path(); }

private:
  // The call id `work` gives, waited for as RunAndWait does; kNoCall when closed or not run.
  int SyncCallId(const char *operation, std::function<int()> work);

  RecordRef CreateRecord(const std::string &account, const std::string &peer);
  void ApplyDefaults(CallRecord *record);
  void SetSessionIdOnThread(CallRecord *record, const std::vector<uint8_t> &session_id);
  int CreateByParams(int kind, const std::string &account, const std::string &peer,
                     const std::vector<uint8_t> &session_id, const std::string &signaling,
                     unsigned value, bool flag1, bool flag2);

  // Keeps a mask switch (the new records' default) and gives every active record `off_event`
  // when it is off.
  void SetMaskSwitch(uint32_t id, bool *kept, bool on, void (CallRecord::*off_event)());

  // Read under the lock, from any thread.
  std::string AccountId();
  std::string FallbackUploadId();

  talk_base::Thread *thread_;
  talk_base::ThreadChecker owner_;
  RecordStore store_;
  ReportRouter router_;
  RecordOutbox outbox_;
  std::mutex lock_;
  CallStatSettings settings_;
  std::string account_;
  std::string info_;
  bool network_set_ = false;
  int network_type_ = 0;
  int network_subtype_ = 0;
  std::string mask_name_;
  bool mask_flag_ = true;
  bool mask_flag_a_ = true;
  bool mask_flag_b_ = true;
};

// The mask's name from its description file (JSON with a "name" text): empty for an empty path,
// "<unknown>" when the file is missing, not JSON or names nothing.
std::string ReadMaskName(const std::string &mask_path);

} // namespace call_stat
} // namespace voip

#endif // LIBVOIP_SRC_CALL_STAT_CALL_STAT_IMPL_H_
