// The living record of one call on the statistics thread "callstat": every report of the call
// becomes one event of its record message, each added event is signalled, and the record
// signals once when it is finished. Everything runs on "callstat" (checked); nothing is locked.
#ifndef LIBVOIP_SRC_CALL_STAT_CALL_RECORD_H_
#define LIBVOIP_SRC_CALL_STAT_CALL_RECORD_H_

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "audio/voice_engine/voice_engine.h"
#include "base/message_handler.h"
#include "base/ref_count.h"
#include "base/sigslot.h"
#include "base/thread_checker.h"
#include "libvoip/src/call_stat/call_stat_int.h"
#include "libvoip/src/call_stat/pb/call_rec.pb.h"
#include "media/video_codec.h"
#include "media/video_encoder_stat.h"
#include "rtp_rtcp/rtp_rtcp.h"
#include "transport/candidate.h"
#include "transport/port_allocator.h"

namespace talk_base {
class Thread;
} // namespace talk_base

namespace voip {
namespace call_stat {

// One end of a connection report: its kind, 104 for a relay through "turn", and the network
// kind of its candidate (0 below kind 2).
struct ConnectionSide {
  static ConnectionSide Of(int kind, const cricket::Candidate &candidate);
  int kind = 0;
  int network_kind = 0;
  bool operator==(const ConnectionSide &other) const {
    return kind == other.kind && network_kind == other.network_kind;
  }
};

class CallRecord : public talk_base::MessageHandler, public talk_base::RefCountInterface {
public:
  static constexpr uint32_t kCompletionMessage = 1;
  static constexpr int kCompletionDelayMs = 600000;
  static constexpr int kMaxEvents = 400;
  static constexpr int kMaxHistograms = 50;
  static constexpr int kMaxHistogramLength = 200;
  static constexpr int64_t kTooOldSeconds = 432000;
  // The peer id of the masks snap, whose records never arm the completion timer.
  static constexpr const char *kMasksPeer = "@Lumo";

  // A new record: account and peer written, a fresh 18-byte record id.
  CallRecord(talk_base::Thread *thread, int id, const std::string &account,
             const std::string &peer);
  // A record restored from the backup file; nothing is signalled.
  CallRecord(talk_base::Thread *thread, int id, const voip_stat_proto::CallRecord &stored);
  ~CallRecord() override;

  int id() const { return id_; }
  const std::string &account() const { return account_; }
  const std::string &peer() const { return peer_; }
  const std::string &key() const { return key_; }
  const std::vector<uint8_t> &record_id() const { return record_id_; }
  uint32_t start_tick() const { return start_tick_; }
  const voip_stat_proto::CallRecord &message() const { return message_; }
  // For the upload batch, which borrows the message without owning it.
  voip_stat_proto::CallRecord *mutable_message() { return &message_; }

  // (record, important) after every added event.
  sigslot::signal2<CallRecord *, bool> SignalEventAdded;
  sigslot::signal1<CallRecord *> SignalFinished;

  void OnCreated();
  void OnEvent2();
  void OnEvent3();
  void OnEnded(int end_code);
  void OnEvent5();
  void OnEvent6(bool retry);
  void OnMessage7(bool flag, const std::string &signaling);
  void OnMessage8(bool flag, const std::string &signaling, bool flag2);
  void OnSuperseded(const std::vector<uint8_t> &identifier);
  void SetRecordId(const std::vector<uint8_t> &identifier);
  void SetFirstDelta(int delta_ms);
  void OnAnswer10(int code, bool flag, const std::string &signaling);
  void OnAnswer9(int code, bool flag, const std::string &signaling);
  void OnMessage12(const std::string &signaling);
  void OnMessage11(const std::string &signaling);
  void OnEvent29();
  void OnFlag30(bool flag);
  void OnIpAddress(const std::string &text);
  void OnListValue(const std::vector<cricket::RelayServerConfig> &groups);
  void OnProxyType(int kind);
  void OnRemoteMedia(bool audio, bool video);
  void OnLocalAudio(bool enabled);
  void OnLocalVideo(bool enabled);
  void OnConnection(int local_kind, const cricket::Candidate &local, int remote_kind,
                    const cricket::Candidate &remote);
  void OnConnection(const ConnectionSide &local, const ConnectionSide &remote);
  void OnEvent21();
  void OnAudioStat(const voip_stat_proto::Event::AudioStat &stat);
  void OnVideoStat(const voip_stat_proto::Event::VideoStat &stat);
  void OnText(const std::string &text);
  void OnStatus25(const std::string &text, bool audio, bool video, unsigned value);
  void OnStatus26(const std::string &text, unsigned value);
  void OnStatus27(const std::string &text, unsigned value);
  void OnEvent28();
  void OnNetwork(int type, int subtype);
  void OnAudioCodec(const webrtc::VoiceCodec &codec, bool flag);
  void OnVideoCodec(const webrtc::VideoCodec &codec, int value, bool flag);
  void OnResult(int code, int detail);
  void OnIntValue(int value, bool flag);
  void OnName(const std::string &text, bool flag);
  void OnEvent39();
  void OnEvent40();
  void OnValueText(int value, const std::string &text);
  void OnEncoderCheck(const webrtc::VideoEncoderStat &check);
  void OnTristate43(int value);
  void OnTristate44(int value);
  void OnVideoDeviceStatus(int kind, int location, int status);
  void OnDeviceStatus(int status);
  void OnAudioDevicePath(int path);
  void OnDeviceText48(const std::string &text);
  void OnDeviceText49(const std::string &text);
  void OnCustomText(const std::string &text);
  void OnHistogram(const std::string &name, const std::vector<int> &bounds,
                   const std::vector<int> &values, const CallStatInt::HistogramInfo &info);
  void SetPeerValue(int value, const std::string &text);
  void SetInfo(const std::string &text);
  // Unix seconds of now, for tests that need another day.
  bool IsTooOld(int64_t now_seconds) const;
  bool IsTooOld() const;
  bool HasDeviceEvents() const;

  void OnMessage(talk_base::Message *message) override;

private:
  using Event = voip_stat_proto::Event;

  Event NewEvent(Event::Type type) const;
  // False when the event was dropped (the record is full).
  bool Append(Event event, bool important = false);
  void ArmTimer();
  void DisarmTimer();
  void AddTransportMsg(Event *event, const std::string &signaling, bool versions);
  void OnTristate(Event::Type type, int value);
  void Finish();

  talk_base::Thread *thread_;
  // Every event and setter passes a check of it; the getters are read by the store's lookup
  // under the store's lock.
  talk_base::ThreadChecker owner_;
  const int id_;
  std::string account_;
  std::string peer_;
  std::string key_;
  std::vector<uint8_t> record_id_;
  voip_stat_proto::CallRecord message_;
  uint32_t start_tick_ = 0;
  uint32_t last_tick_ = 0;
  bool ua_recorded_ = false;
  bool finished_ = false;

  std::optional<std::pair<bool, bool>> remote_media_;
  std::optional<bool> local_audio_;
  std::optional<bool> local_video_;
  std::optional<std::pair<ConnectionSide, ConnectionSide>> connection_;
  std::optional<std::pair<int, int>> network_;
  std::optional<std::tuple<int, int, bool>> audio_codec_;
  std::optional<std::tuple<int, int, int, int, int, bool>> video_codec_;
  std::optional<int> int_value_;
};

} // namespace call_stat
} // namespace voip

#endif // LIBVOIP_SRC_CALL_STAT_CALL_RECORD_H_
