// The call engine: owns the engine threads, the components and their observers, and carries every
// operation onto "voip.w" and every host callback onto "voip.s". Engine state lives on "voip.w";
// the operations may be called from any thread and move themselves there.
#ifndef LIBVOIP_VOIP2_VOIP2_IMPL_H_
#define LIBVOIP_VOIP2_VOIP2_IMPL_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/message_handler.h"
#include "base/thread.h"
#include "base/thread_checker.h"
#include "libvoip/transport_manager/remote_frame_sink.h"
#include "libvoip/voip2/call_controller.h"
#include "libvoip/voip2/display_watchdog_win.h"
#include "libvoip/voip2/engine_components.h"
#include "libvoip/voip2/local_media_flags.h"
#include "libvoip/voip2/lumo_channel.h"
#include "libvoip/voip2/masks_session.h"
#include "libvoip/voip2/packet_capture.h"
#include "libvoip/voip2/protocol/voip_connection_int.h"
#include "libvoip/voip2/voip_connection.h"
#include "libvoip/voip2/voip_observer.h"
#include "transport/media_channel_observer.h"

namespace voip2 {

// Message ids of the engine's dispatcher; an id means something only with the engine as handler.
enum EngineMessageId : uint32_t {
  kMsgBarrier = 0,
  kMsgStartUpDone = 1,
  kMsgSetAccount = 2,
  kMsgEnableMessageAcks = 3,
  kMsgStartServiceThread = 4,
  kMsgDisableAllocRequest = 5,
  kMsgEnableOsStateQuery = 6,
  kMsgDisableCameraAutoStop = 7,
  kMsgSetSoundMgrFlag = 8,
  kMsgSetCodecMgrSeconds = 9,
  kMsgReadVoipMsg = 10,
  kMsgReadVoipBlob = 11,
  kMsgSetMessageResult = 12,
  kMsgSetSoundFromMemory = 13,
  kMsgSetSound = 14,
  kMsgSetUserSoundOption = 15,
  kMsgEnableSounds = 16,
  kMsgSendDtmf = 17,
  kMsgGetSas = 18,
  kMsgSetProxy = 19,
  kMsgCallStart = 20,
  kMsgSetCameraOption1 = 21,
  kMsgSetCameraOption2 = 22,
  kMsgCallAccept = 31,
  kMsgCallDecline = 32,
  kMsgCallStopAll = 33,
  kMsgEnableVideoOption = 34,
  kMsgSetVideoCaptureSize = 35,
  kMsgSetVideoSendSize = 36,
  kMsgSnapStart = 37,
  kMsgSnapStop = 38,
  kMsgRefreshCameraState = 39,
  kMsgGetSessionPeers = 40,
  kMsgSetVideoDeviceFlags = 41,
  kMsgTransportConnectionState = 48,
  kMsgTransportZrtpState = 49,
  kMsgConnectionQuality = 50,
  kMsgTransportRemoteMedia = 51,
  kMsgTransportRemoteStream = 52,
  kMsgTransportReady = 53,
  kMsgLocalDescriptionChanged = 54,
  kMsgRtcpAppReceived = 55,
  kMsgLayoutMouseTap = 56,
  kMsgLayoutButton = 57,
  kMsgLayoutFrameProportion = 58,
  kMsgLayoutPeerVideo = 59,
  kMsgDeviceListChanged = 60,
  kMsgCameraAutoStopCheck = 61,
  kMsgOsState0 = 62,
  kMsgOsState1 = 63,
  kMsgOsState2 = 64,
  kMsgOsGsmCall = 65,
  kMsgSpeakerphoneChanged = 66,
  kMsgDeviceEvent = 67,
  kMsgLayoutGeometry = 68,
  kMsgCameraFocusPoint = 69,
  kMsgSnapStatus = 70,
  kMsgLayoutValue = 71,
  kMsgCameraCapability = 72,
  kMsgCameraState = 73,
  kMsgEnableRtpDump = 75,
  kMsgSetLayoutOption = 76,
  kMsgSetMinimalBandwidthMode = 77,
  kMsgGetDeviceCount = 78,
  kMsgGetDevice = 79,
  kMsgSetDevice = 80,
  kMsgGetVideoDeviceType = 81,
  kMsgSetDeviceMute = 82,
  kMsgGetDeviceMute = 83,
  kMsgSetSoundMode = 84,
  kMsgSetDeviceVolume = 85,
  kMsgGetDeviceVolume = 86,
  kMsgEnableOutgoingAudio = 87,
  kMsgEnableOutgoingVideo = 88,
  kMsgSetOrientation = 90,
  kMsgWindowSetTheme = 91,
  kMsgWindowSetCaption = 92,
  kMsgWindowSetEffect = 93,
  kMsgWindowSetEffectLevel = 94,
  kMsgWindowAdd = 95,
  kMsgWindowRemove = 96,
  kMsgWindowSetPicture = 97,
  kMsgSetButtonPosition = 98,
  kMsgShowButton = 99,
  kMsgWindowSetAvatar = 100,
  kMsgWindowSetPeerText = 101,
  kMsgWindowSetPeerCaption = 102,
  kMsgWindowSetLayoutParams = 103,
  kMsgStartUp = 104,
  kMsgShutdown = 105,
  kMsgEarlyMediaPacket = 106,
  kMsgVoiceDeviceMute = 107,
  kMsgHostSendVoipMsg = 108,
  kMsgHostMissedCall = 109,
  kMsgHostRenderMouseTap = 110,
  kMsgHostButtonPressed = 111,
  kMsgHostFrameSizeChanged = 112,
  kMsgHostVideoStreamChanged = 113,
  kMsgHostDeviceListChanged = 114,
  kMsgHostDeviceStatusChanged = 115,
  kMsgHostSpeakerphoneChanged = 116,
  kMsgHostVolumeChanged = 117,
  kMsgHostMuteChanged = 118,
  kMsgHostMinimalBandwidthMode = 119,
  kMsgHostCameraPicture = 120,
  kMsgHostSnapPicture = 121,
  kMsgHostSnapRecordingStatus = 122,
  kMsgHostVideoDeviceCapability = 123,
  kMsgHostMaskStateChanged = 124,
  kMsgHostMaskFlagChanged = 125,
  kMsgHostMaskLoadStatus = 126,
  kMsgHostMaskValue = 127,
  kMsgHostSessionEvent = 128,
  kMsgHostInterruptByGsmCall = 129,
  kMsgMaskLoadStatus = 130,
  kMsgMaskProperties = 131,
  kMsgMaskValue = 132,
  kMsgSetAudioEffect = 133,
  kMsgSetAudioEffectLevel = 134,
  kMsgImMsgRepeat = 135,
  kMsgCallTimer = 136,
  kMsgGetCallInputCounts = 137,
};

class Voip2Impl : public talk_base::MessageHandler,
                  public VoipConnectionInt,
                  public voip::TransportMgrObserver,
                  public voip::MediaChannelObserver,
                  public voip::RemoteFrameSink,
                  public LumoChannelObserver,
                  public voip::IVoEDeviceObserver,
                  public CameraMgrObserver,
                  public layout::LayoutMgrObserver,
                  public webrtc::DeviceMonitoringCallback,
                  public webrtc::VideoEngineObserver,
                  public OsMonitorObserver,
                  public SoundMgrObserver,
                  public ImMsgQueueObserver,
                  public CodecMgrObserver,
                  public webrtc::ViEMaskObserver {
public:
  // The camera is stopped by itself after this long of outgoing video.
  static constexpr uint32_t kCameraAutoStopMs = 7200000;

  // Creates the layout manager (none when its creator answers null). Neither the host's
  // connection nor its observer is owned.
  Voip2Impl(VoipConnection *connection, VoipObserver *observer, void *render_view_context,
            EngineComponents components);
  // Shuts down on "voip.w" and deletes the threads. Never on "voip.w" or "voip.s".
  ~Voip2Impl() override;

  // Creates the threads and runs the start-up on "voip.w"; false when a thread or a component
  // cannot be made.
  bool Init(bool unused_flag, const CreatePrms *create_prms);
  bool StartServiceThread();

  void SetAccount(const std::string &account_id, AccountType type);
  void EnableMessageAcks();
  void DisableAllocRequest();
  void EnableOsStateQuery(bool notify);
  void DisableCameraAutoStop();
  void SetSoundMgrFlag();
  void SetCodecMgrSeconds(unsigned seconds);
  void SetMinimalBandwidthMode(bool on);
  void EnableRtpDump(bool on);
  void SetLayoutOption(bool on);

  unsigned GetDeviceCount(DeviceType type);
  bool GetDevice(DeviceType type, unsigned index, std::string *name, std::string *id);
  bool GetVideoDeviceType(const std::string &device_id, voip::VideoCaptureType *type);
  void SetDevice(DeviceType type, const std::string &device_id);
  void SetDeviceMute(DeviceType type, bool mute);
  bool GetDeviceMute(DeviceType type);
  void SetDeviceVolume(DeviceType type, float volume);
  float GetDeviceVolume(DeviceType type);
  void SetProxy(voip::ProxyType type, const std::string &address, const std::string &user,
                const std::string &password);

  void SetSound(SoundEvent event, const std::string &path, const std::vector<unsigned> &vibration);
  void SetSoundFromMemory(SoundEvent event, const std::vector<uint8_t> &data,
                          const std::vector<unsigned> &vibration, unsigned value);
  void SetUserSoundOption(const std::string &peer_id, bool muted);
  void EnableSounds(bool mute_all);
  void SetSoundMode(bool mode_one);

  void ReadVoipMsg(VoipIncomingMsg kind, const std::vector<uint8_t> &data,
                   const std::string &sender);
  void ReadVoipBlob(const std::vector<uint8_t> &data, const std::string &text);
  void SetMessageResult(unsigned message_index, bool delivered);

  void EnableOutgoingAudio(bool on);
  void EnableOutgoingVideo(bool on);
  void CallStart(const std::string &peer_id);
  void CallAccept(const std::string &peer_id);
  void CallDecline(const std::string &peer_id, bool busy, bool from_host);
  void CallStopAll();

  void SetVideoCaptureSize(unsigned width, unsigned height);
  void SetVideoSendSize(unsigned width, unsigned height);
  void EnableVideoOption(bool on);
  // Snaps of the masks session; an empty id stops the running one.
  void SnapStart(const std::string &snap_id, bool thumbnail, voip::VoipSnapMode mode,
                 int duration_s);
  void SnapStop(const std::string &snap_id, bool cancel);
  void RefreshCameraState();
  void SetVideoDeviceFlags(VideoDeviceFlashFlags flash, VideoDeviceTorchFlags torch, bool flag_a,
                           bool flag_b);
  std::vector<std::string> GetSessionPeers(const std::string &peer_id);
  void SendDtmf(const std::string &peer_id, int event_code, int value_a, int value_b);
  // Empty when the peer has no session or its string is not known yet.
  std::string GetSAS(const std::string &peer_id);

  void WindowAdd(void *window, const WindowSettings &settings);
  void WindowRemove(void *window);
  void WindowSetPicture(void *window, std::shared_ptr<Picture> picture);
  void WindowSetAvatar(const std::string &peer_id, std::shared_ptr<Picture> picture,
                       AvatarType type, voip::WindowThemeType theme);
  void SetOrientation(voip::OrientationMode mode);
  void WindowSetPeerText(void *window, const std::string &text, bool flag);
  void WindowSetPeerCaption(void *window, const std::string &text, bool flag);
  void WindowSetLayoutParams(void *window, bool flag, unsigned a, unsigned b, unsigned c,
                             unsigned d, bool flag_a, bool flag_b);
  void SetButtonPosition(voip::ButtonType button, voip::ButtonPosition position, int x, int y);
  void ShowButton(voip::ButtonType button, bool show);
  void WindowSetTheme(void *window, voip::WindowThemeType theme, bool flag);
  void WindowSetCaption(void *window, const std::string &caption);
  void WindowSetEffect(void *window, int a, int b);
  void WindowSetEffectLevel(void *window, int a, int b, float level);

  void SetCameraOption1(const std::string &text);
  void SetCameraOption2(const std::string &text);
  void SetAudioEffect(int slot, voip::e_AudioEffect effect);
  void SetAudioEffectLevel(float level);

  // Incoming call messages dropped for their sender or for the call they named.
  CallInputCounts GetCallInputCounts();

  // "voip.w" and "voip.s"; null before Init.
  talk_base::Thread *worker_thread() const { return worker_thread_.get(); }
  talk_base::Thread *service_thread() const { return service_thread_.get(); }

  // The process-wide statistics sink; null when it was not created.
  voip::call_stat::CallStatInt *CallStat() const;

  // VoipConnectionInt: an outgoing signalling message of a protocol writer.
  void PostVoipMsg(const std::string &account_id, const std::string &peer_id,
                   const std::string &session_id, VoipOutgoingMsg kind, const uint8_t *data,
                   size_t length, bool flush) override;

  // Host callbacks: called directly on "voip.s", otherwise posted there in call order.
  void NotifyDeviceListChanged(DeviceType type);
  void NotifyDeviceStatusChanged(DeviceType type, const std::string &device_id,
                                 DeviceStatus status);
  void NotifyMissedCall(const std::string &account_id, const std::string &peer_id,
                        const std::string &call_id, unsigned timestamp);
  void NotifySessionEvent(const std::string &account_id, const std::string &peer_id,
                          const std::string &call_id, voip2::SessionEvent event);

  void OnMessage(talk_base::Message *message) override;

protected:
  // Shuts the engine down and ends its threads; once only. A derived class calls it first in
  // its destructor, so that no thread dispatches to the object while it is being destroyed.
  void StopThreads();
  const EngineComponents &components() const { return components_; }
  bool IsOnWorker() const;
  // The one thread hop of the engine's operations and callbacks: runs `work` at once on
  // "voip.w", else posts it there as message `id`, after everything posted before; nothing once
  // shutdown began or before Init.
  void PostToWorker(uint32_t id, std::function<void()> work);
  // Runs `work` at once on "voip.w", else waits until it ran there after every earlier post.
  // `failure` when the engine has no running "voip.w" or shutdown began.
  template <class R> R SendToWorker(uint32_t id, R failure, const std::function<R()> &work);
  void DeliverToHost(uint32_t id, std::function<void()> call);

  // The local media flags handed to the transport, the preview and the sound manager.
  void ApplyLocalMedia();
  bool VideoAllowed() const { return local_media_.VideoSent(); }
  // Every change of the local media flags: what is sent, the preview, the transport, the sound
  // manager and, around an audio block, the device mutes follow it.
  void SetLocalMediaFlags(const LocalMediaValues &next);
  void ApplyCameraCaptureState(const std::string &device_id, int capture_state);
  // The camera runs for the preview option, or for video that nothing blocks while a call
  // other than a telephone one exists.
  void UpdateVideoCapture();
  void MovePointer(double x, double y);
  // A mute the flags ask for, applied and reported only when the device is not so already.
  void ApplyDeviceMute(DeviceType type, const MuteRequest &request);

private:
  bool StartUp(const CreatePrms &create_prms);
  std::unique_ptr<CallController> CreateCallController();
  void OnSessionsChanged();
  // The masks session's channel, null without it.
  LumoChannel *MaskChannel();
  void ReportSnap(const std::string &snap_id, int status, unsigned value_a, unsigned value_b);
  void Shutdown();
  // Returns once every message posted to "voip.w" before the call has run or been discarded.
  void WaitForWorker();
  bool SendToWorkerRaw(uint32_t id, const std::function<void()> &work);
  void CheckCameraAutoStop();
  // The device-list refresh of one audio kind: mute state, lost selection, count.
  void RefreshAudioDevices(DeviceType type);

  // TransportMgrObserver
  void OnTransportReady(const std::string &peer_id) override;
  void OnLocalDescriptionChanged(const std::string &peer_id) override;
  void OnConnectionStateChanged(const std::string &peer_id, voip::ConnectionState audio,
                                voip::ConnectionState video) override;
  void OnRemoteMediaChanged(const std::string &peer_id, bool audio_on, bool video_on) override;
  void OnRemoteStreamValue(const std::string &peer_id, unsigned value) override;
  void OnZrtpStateChanged(const std::string &peer_id, voip::ZrtpSession::ZrtpState state) override;
  // MediaChannelObserver
  void OnRtcpAppReceived(const std::string &peer_id, uint8_t subtype, const char name[4],
                         const std::string &data) override;
  void OnConnectionQuality(const std::string &peer_id, voip::ConnectionQuality quality) override;
  void OnTransportData(const std::string &peer_id, const uint8_t *data, size_t length) override;
  void SendMediaPacket(const std::string &peer_id, bool audio, bool rtcp, const uint8_t *data,
                       size_t length) override;
  // RemoteFrameSink
  void OnRemoteFrame(const std::string &peer_id, const webrtc::VideoFrame &frame) override;
  void OnEarlyMediaPacket(const std::string &peer_id, bool is_audio) override;
  // LumoChannelObserver
  void OnSnapPicture(const std::vector<uint8_t> &pixels, unsigned width, unsigned height) override;
  void OnSnapStatus(const std::string &peer_id, SnapRecordingStatus status, unsigned value_a,
                    unsigned value_b, const std::vector<uint8_t> &data) override;
  // IVoEDeviceObserver
  void OnVolumeChanged(voip::AudioDeviceType type, unsigned level) override;
  void OnMuteChanged(voip::AudioDeviceType type, bool muted) override;
  void OnDeviceText(const std::string &text) override;
  void OnDeviceError(int code) override;
  void OnAudioPath(int code) override;
  void OnDeviceEvent(int value) override;
  // CameraMgrObserver
  void OnCameraState(const std::string &device_id, int capture_state, unsigned value) override;
  void OnCameraListChanged() override;
  void OnFocusPoint(bool show, float x, float y) override;
  void OnCameraEvent(int value) override;
  void OnCameraPicture(const std::vector<uint8_t> &pixels, unsigned width,
                       unsigned height) override;
  void OnCameraCapability(const std::string &device_id, int32_t flash_modes,
                          int16_t location) override;
  void OnCameraStatus(const std::string &device_id, voip::VideoCaptureType kind, int location,
                      int status, int extra) override;
  void OnCameraDeviceValue(const std::string &device_id, int value) override;
  void OnCaptureValue(bool show, float x, float y) override;
  void OnPreviewFrame(const webrtc::VideoFrame &frame) override;
  // LayoutMgrObserver
  void OnMouseTap(void *window, const std::string &peer_id, MouseTap tap, ViewArea area) override;
  void OnButtonPressed(void *window, const std::string &peer_id, voip::ButtonType button) override;
  void OnFrameProportion(void *window, float proportion) override;
  void OnPeerVideoInWindow(void *window, const std::string &peer_id, bool shown) override;
  void OnWindowGeometry(void *window, float a, float b) override;
  void OnWindowValue(void *window, float value) override;
  // DeviceMonitoringCallback
  void OnDeviceListChanged() override;
  void OnDeviceStateChanged(bool value) override;
  // VideoEngineObserver
  void OnVideoEngineEvent() override;
  // OsMonitorObserver
  void OnOsSoundFlag(bool value) override;
  void OnVideoPauseA(bool value) override;
  void OnVideoPauseB(bool value) override;
  void OnGsmCall(bool interrupted) override;
  void OnNetworkType(int type, int subtype) override;
  void OnNetworkValue(int value, bool flag) override;
  // SoundMgrObserver
  void OnSpeakerphoneChanged(bool on) override;
  // ImMsgQueueObserver
  void OnImMsgDeliver(const std::string &account_id, VoipOutgoingMsg kind,
                      const std::vector<uint8_t> &bytes, unsigned index) override;
  // CodecMgrObserver
  void OnMinimalBandwidthModeChanged(bool on) override;
  // ViEMaskObserver
  void OnMaskState(bool on, const std::string &text) override;
  void OnMaskFlag(bool on) override;
  void OnMaskLoadStatus(const std::string &mask_path, int32_t status) override;
  void OnMaskProperties(const mask::MaskProp &properties) override;
  void OnMaskValue(unsigned value) override;

  VoipConnection *const connection_;
  VoipObserver *const observer_;
  const EngineComponents components_;
  // Set when destruction begins: from then on sends fail at once instead of waiting.
  std::atomic<bool> stopping_{false};

  std::unique_ptr<talk_base::Thread> service_thread_; // "voip.s"
  std::unique_ptr<talk_base::Thread> worker_thread_;  // "voip.w"
  // Bound to "voip.w" once it runs: the worker-side steps check it.
  talk_base::ThreadChecker worker_checker_{"Voip2Impl"};
  std::unique_ptr<talk_base::Thread> network_thread_; // "voip.net"

  CreatePrms create_prms_;
  // Filled by the codec manager, handed on to the transport manager for the "codecs" member of
  // outgoing signalling data.
  CodecSettings codec_settings_;
  std::unique_ptr<webrtc::VoiceEngine> voice_engine_;
  std::unique_ptr<voip::VoEWrap> voe_wrap_;
  std::unique_ptr<webrtc::VideoEngine> video_engine_;
  std::unique_ptr<voip::ViEWrap> vie_wrap_;
  std::unique_ptr<layout::TLayoutManager> layout_manager_;
  std::unique_ptr<SoundMgr> sound_mgr_;
  std::unique_ptr<OsMonitor> os_monitor_;
  std::unique_ptr<ImMsgQueue> im_msg_queue_;
  std::unique_ptr<CameraMgr> camera_mgr_;
  std::unique_ptr<CodecMgr> codec_mgr_;
  std::unique_ptr<voip::TransportMgr> transport_mgr_;
  std::unique_ptr<webrtc::DeviceMonitoring> device_monitoring_;
  // The call sessions; made once the managers exist, gone before they go.
  std::unique_ptr<CallController> calls_;
  DisplayWatchdogWin display_watchdog_;

  LocalMediaFlags local_media_;
  // When outgoing video was last turned on (talk_base::Time); 0: unknown.
  uint32_t video_enabled_time_ = 0;
  bool alloc_request_ = true;
  bool message_acks_ = false;
  bool os_state_query_ = false;
  bool camera_auto_stop_ = true;
  bool layout_option_ = false;
  // The mask's last properties: its capture flag (true until the first arrive) and whether
  // pointer events in the windows go to the mask renderer.
  bool mask_capture_flag_ = true;
  bool mask_window_option_ = false;
  // The last mute state applied to or reported for each audio device.
  bool mic_mute_ = false;
  bool speaker_mute_ = false;
  // Device counts seen at the last device-list refresh.
  unsigned recording_device_count_ = 0;
  unsigned playback_device_count_ = 0;
  unsigned capture_device_count_ = 0;
  std::unique_ptr<PacketCapture> packet_capture_;
  std::string account_id_;
  AccountType account_type_ = kAccountNative;
  MasksSession masks_;
};

template <class R>
R Voip2Impl::SendToWorker(uint32_t id, R failure, const std::function<R()> &work) {
  if (IsOnWorker())
    return work();
  R result = failure;
  SendToWorkerRaw(id, [&result, &work] { result = work(); });
  return result;
}

} // namespace voip2

#endif // LIBVOIP_VOIP2_VOIP2_IMPL_H_
