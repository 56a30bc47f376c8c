// The engine as the factory hands it out: the interface in front of the engine object. Each slot
// turns its C arguments into the engine's own types (texts into strings, a null text into an
// empty one, byte blocks into vectors, bitmaps and pixels into pictures) and calls the engine,
// which carries the operation onto "voip.w". Results are copied into the caller's buffers within
// their sizes. Any thread; holds no state of its own.
#ifndef LIBVOIP_VOIP2_VOIP2_PROXY_H_
#define LIBVOIP_VOIP2_VOIP2_PROXY_H_

#include "libvoip/voip2/voip2.h"
#include "libvoip/voip2/voip2_impl.h"

namespace voip2 {

class Voip2Proxy : public Voip2, public Voip2Impl {
public:
  Voip2Proxy(VoipConnection *connection, VoipObserver *observer, void *render_view_context,
             EngineComponents components);
  ~Voip2Proxy() override;

  bool Init(bool unused_flag, const CreatePrms *create_prms) override;
  void SetAccount(const char *account_id, AccountType type) override;
  void EnableMessageAcks() override;
  bool StartServiceThread() override;
  void DisableAllocRequest() override;
  void EnableOsStateQuery(bool notify) override;
  void DisableCameraAutoStop() override;
  void SetSoundMgrFlag() override;
  void SetCodecMgrSeconds(unsigned seconds) override;
  void SetMinimalBandwidthMode(bool on) override;
  void EnableRtpDump(bool on) override;
  void SetLayoutOption(bool on) override;
  unsigned GetDeviceCount(DeviceType type) override;
  bool GetDevice(DeviceType type, unsigned index, char *name, char *id) override;
  bool GetVideoDeviceType(const char *device_id, voip::VideoCaptureType *type) override;
  void SetDevice(DeviceType type, const char *device_id) override;
  void SetDeviceMute(DeviceType type, bool mute) override;
  bool GetDeviceMute(DeviceType type) override;
  void SetDeviceVolume(DeviceType type, float volume) override;
  float GetDeviceVolume(DeviceType type) override;
  void SetProxy(voip::ProxyType type, const char *address, const char *user,
                const char *password) override;
  void SetSound(SoundEvent event, const char *path, const unsigned *vibration,
                unsigned vibration_count) override;
  void SetSoundFromMemory(SoundEvent event, const void *data, unsigned length,
                          const unsigned *vibration, unsigned vibration_count,
                          unsigned value) override;
  void SetUserSoundOption(const char *peer_id, bool muted) override;
  void EnableSounds(bool mute_all) override;
  void SetSoundMode(bool mode_one) override;
  void ReadVoipMsg(VoipIncomingMsg kind, const void *data, unsigned length,
                   const char *sender) override;
  void ReadVoipBlob(const void *data, unsigned length, const char *text) override;
  void SetMessageResult(unsigned message_index, bool delivered) override;
  void EnableOutgoingAudio(bool on) override;
  void EnableOutgoingVideo(bool on) override;
  void CallStart(const char *peer_id, const void *unused_a, const void *unused_b) override;
  void CallAccept(const char *peer_id) override;
  void CallDecline(const char *peer_id, bool busy) override;
  void CallStopAll() override;
  void SetVideoCaptureSize(unsigned width, unsigned height) override;
  void SetVideoSendSize(unsigned width, unsigned height) override;
  void EnableVideoOption(bool on) override;
  void SnapStart(const char *peer_id, bool flag, voip::VoipSnapMode mode, int value) override;
  void SnapStop(const char *peer_id, bool flag) override;
  void RefreshCameraState() override;
  void SetVideoDeviceFlags(VideoDeviceFlashFlags flash, VideoDeviceTorchFlags torch, bool flag_a,
                           bool flag_b) override;
  void GetSessionPeers(const char *peer_id, char **peers) override;
  void SendDtmf(const char *peer_id, int event_code, int value_a, int value_b) override;
  bool GetSAS(const char *peer_id, char *sas) override;
  void WindowAdd(void *window, const WindowSettings *settings) override;
  void WindowRemove(void *window) override;
  void WindowSetPicture(void *window, void *bitmap) override;
  void WindowSetAvatar(const char *peer_id, void *bitmap, AvatarType type,
                       voip::WindowThemeType theme, int radius, int value,
                       unsigned softness) override;
  void WindowSetAvatarRgba(const char *peer_id, const unsigned char *rgba, int width, int height,
                           AvatarType type, voip::WindowThemeType theme, int radius, int value,
                           unsigned softness) override;
  void SetOrientation(voip::OrientationMode mode) override;
  void WindowSetPeerText(void *window, const char *text, bool flag) override;
  void WindowSetPeerCaption(void *window, const char *text, bool flag) override;
  void WindowSetLayoutParams(void *window, bool flag, unsigned a, unsigned b, unsigned c,
                             unsigned d, bool flag_a, bool flag_b) override;
  void SetButtonPosition(voip::ButtonType button, voip::ButtonPosition position, int x,
                         int y) override;
  void ShowButton(voip::ButtonType button, bool show) override;
  void WindowSetTheme(void *window, voip::WindowThemeType theme, bool flag) override;
  void WindowSetCaption(void *window, const char *caption) override;
  void SetCameraOption1(const char *text) override;
  void Reserved59() override;
  void SetCameraOption2(const char *text) override;
  void SetAudioEffect(int slot, voip::e_AudioEffect effect) override;
  void SetAudioEffectLevel(float level) override;
  void StatSetPeerValue(const char *key, unsigned value, const char *text) override;
  void StatSetInfo(const char *text) override;
  void StatSetPair(const char *key, const char *value) override;
  // Effect requests to one window's renderer.
  virtual void WindowSetEffect(void *window, int a, int b);
  virtual void WindowSetEffectLevel(void *window, int a, int b, float level);

  // The radius of a rounded avatar: a negative one is half of the smaller side, each side
  // rounded down to even.
  static int AvatarRadius(int radius, int width, int height);
  // The soft band of the rounded corners for a softness (capped at 100).
  static double AvatarSoftBand(unsigned softness);

private:
  // Rounds the picture's corners when the radius asks for it and hands it to the engine; a
  // picture whose rounding fails is dropped.
  void SetAvatarPicture(const char *peer_id, std::shared_ptr<Picture> picture, AvatarType type,
                        voip::WindowThemeType theme, int radius, int value, unsigned softness);
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_VOIP2_PROXY_H_
