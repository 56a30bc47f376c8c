// The process-wide call-statistics sink: one operation per call, transport, device and media
// event. Any thread may call it; operations that return a call id answer before they return,
// the others are handed to the statistics thread "callstat" and return at once.
#ifndef LIBVOIP_SRC_CALL_STAT_CALL_STAT_INT_H_
#define LIBVOIP_SRC_CALL_STAT_CALL_STAT_INT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audio/voice_engine/voice_engine.h"
#include "libvoip/src/call_stat/media_call_stat.h"
#include "media/video_encoder_stat.h"

namespace webrtc {
struct VideoCodec;
} // namespace webrtc

namespace voip {
namespace call_stat {

enum AnswerCode : int32_t {
  kAnswerAccepted = 0,
  kAnswerDeclined = 1,
  kAnswerBusy = 2,
};

class CallRecord;

class CallStatInt : public MediaCallStat {
public:
  // The numbers are recorded as they are; the record maps the capture kind.
  enum VideoCaptureDeviceType : int32_t {
    kCaptureDeviceType0 = 0,
    kCaptureDeviceType1 = 1,
    kCaptureDeviceType2 = 2,
    kCaptureDeviceType3 = 3,
    kCaptureDeviceType4 = 4,
  };
  // Not recorded.
  enum VideoCaptureDeviceLocation : int32_t {
    kCaptureDeviceLocation0 = 0,
    kCaptureDeviceLocation1 = 1,
  };
  enum DeviceStatusCode : int32_t {
    kDeviceStatus0 = 0,
    kDeviceStatus1 = 1,
    kDeviceStatus2 = 2,
    kDeviceStatus3 = 3,
    kDeviceStatus4 = 4,
    kDeviceStatus5 = 5,
  };
  enum AudioDevicePathCode : int32_t {
    kAudioDevicePath0 = 0,
    kAudioDevicePath1 = 1,
    kAudioDevicePath2 = 2,
    kAudioDevicePath3 = 3,
  };

  static constexpr int kNoCall = -1;

  // What is known of a histogram besides its values; ticks are the millisecond clock's.
  struct HistogramInfo {
    std::optional<float> param_1;
    std::optional<float> param_2;
    std::optional<float> param_3;
    std::optional<float> param_4;
    std::optional<int> start_tick;
    std::optional<int> stop_tick;
  };

  virtual int CreateConferenceCall(const std::string &peer_id, const uint8_t *session_id,
                                   const std::string &inviter, bool audio, bool video,
                                   unsigned timeout) = 0;
  virtual int CreateInvitedPeerCall(const std::string &peer_id, const uint8_t *session_id,
                                    const std::string &inviter, unsigned timeout) = 0;
  virtual int CreateConferencePeerCall(const std::string &account_id, const std::string &peer_id,
                                       const uint8_t *session_id, const std::string &inviter,
                                       unsigned timeout) = 0;
  virtual int CreateIncomingCall(const std::string &peer_id, bool video, const uint8_t *session_id,
                                 const std::string &signaling, bool call_settings) = 0;
  virtual int CreateOutgoingCall(const std::string &peer_id) = 0;
  // kNoCall when there is no call with that peer and session id.
  virtual int LookupCall(const std::string &peer_id, const uint8_t *session_id, size_t length) = 0;

  virtual void OnAnswerReceived(int call_id, AnswerCode code, bool video,
                                const std::string &signaling) = 0;
  virtual void OnAnswerSent(int call_id, AnswerCode code, bool video,
                            const std::string &signaling) = 0;
  virtual void OnAudioSendChanged(int call_id, bool on) = 0;
  virtual void OnVideoSendChanged(int call_id, bool on) = 0;
  virtual void OnCallAccepted(int call_id) = 0;
  virtual void OnCallDeclined(int call_id) = 0;
  virtual void OnCallEnded(int call_id, int end_code) = 0;
  // The engine's automatic camera stop, at most once in two hours.
  virtual void OnCameraStopped() = 0;
  virtual void OnIceConfigRequested(int call_id) = 0;
  virtual void OnAllocationResult(int call_id, bool failed) = 0;
  virtual void OnInviteSent(int call_id, bool video, const std::string &signaling) = 0;
  virtual void OnSessionGuid(int call_id, const uint8_t *session_id) = 0;
  virtual void OnPermissionStatus1(unsigned status) = 0;
  virtual void OnPermissionStatus2(unsigned status) = 0;
  virtual void OnSendVideoCodec(const webrtc::VideoCodec &codec, unsigned frame_rate, bool mbm) = 0;
  virtual void OnSendVoiceCodec(const webrtc::VoiceCodec &codec, bool mbm) = 0;
  virtual void OnTransportMsgReceived(int call_id, const std::string &signaling) = 0;
  virtual void OnTransportMsgSent(int call_id, const std::string &signaling) = 0;
  virtual void OnRingingReceived(int call_id) = 0;
  virtual void OnEarlyMedia(int call_id, int value) = 0;
  virtual void SetAccountId(const std::string &account_id) = 0;
  virtual void OnCaptureDeviceStatus(VideoCaptureDeviceType type,
                                     VideoCaptureDeviceLocation location,
                                     DeviceStatusCode status) = 0;
  virtual void OnCaptureDeviceValue(int value) = 0;
  // true starts the publisher, false stops it.
  virtual void EnablePublisher(bool on, const std::string &build_tag, const std::string &data_path,
                               const std::string &call_service_host) = 0;
  virtual void SetProxySettings(int kind, const std::string &address, const std::string &user,
                                const std::string &password) = 0;
  virtual void OnEarlySessionEnd(CallRecord *record, bool flag) = 0;
  virtual void OnAudioDeviceStatus(DeviceStatusCode status) = 0;
  virtual void OnAudioDevicePath(AudioDevicePathCode path) = 0;
  virtual void OnAudioDeviceText(const std::string &text) = 0;
  // The three statistics operations of the engine interface.
  virtual void SetPeerValue(const std::string &key, unsigned value, const std::string &text) = 0;
  virtual void SetInfo(const std::string &text) = 0;
  virtual void SetPair(const std::string &key, const std::string &value) = 0;
  virtual void OnNetworkType(int type) = 0;
  virtual void OnNetworkFlag(bool flag) = 0;
  virtual void OnMaskLoadStatus(const std::string &mask_path, int status) = 0;
  virtual void OnMaskState(bool on) = 0;
  virtual void OnMaskFlag(bool on) = 0;
  virtual void AddHistogram(int call_id, const std::string &name, const std::vector<int> &bounds,
                            const std::vector<int> &values, const HistogramInfo &info) = 0;
  // Reports the records know that no part of this engine makes; `type` 0 is not recorded.
  virtual void SetCallProxyType(int call_id, int type) = 0;
  virtual void MarkActiveCalls() = 0;
  virtual void OnDeviceText1(const std::string &text) = 0;
  // Written to the backup file at once.
  virtual void SetValueTextAll(int value, const std::string &text) = 0;
  virtual void OnVideoEncoderCheck(const webrtc::VideoEncoderStat &check) = 0;

protected:
  ~CallStatInt() override = default;
};

} // namespace call_stat
} // namespace voip

#endif // LIBVOIP_SRC_CALL_STAT_CALL_STAT_INT_H_
