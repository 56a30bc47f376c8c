// The call engine's interface, the only way into the engine. Every operation may be called from
// any thread; the engine carries it onto its own thread "voip.w". Texts are UTF-8; a text marked
// "may be null" is taken as empty when null, other texts must not be null.
#ifndef LIBVOIP_VOIP2_VOIP2_H_
#define LIBVOIP_VOIP2_VOIP2_H_

#include "libvoip/voip2/voip_connection.h"
#include "libvoip/voip2/voip_observer.h"
#include "libvoip/voip2/voip_types.h"

namespace voip2 {

class Voip2 {
public:
  // The process-wide engine: the first call creates it (null when build_tag or data_path is
  // missing or the work directory cannot be made), later calls return it whatever they pass.
  // render_view_context is handed to the layout manager; settings_json may be null.
  static Voip2 *Create(VoipConnection *connection, VoipObserver *observer, const char *build_tag,
                       const char *data_path, const char *call_service_host,
                       void *render_view_context, const char *settings_json,
                       const CreatePrms *create_prms);
  // Shuts the engine down and stops the statistics sink.
  static void Destroy(Voip2 *engine);

  // Starts the engine's threads and its components; false when any of them fails.
  virtual bool Init(bool unused_flag, const CreatePrms *create_prms) = 0;
  virtual void SetAccount(const char *account_id, AccountType type) = 0;
  // Turns on delivery confirmation of outgoing messages.
  virtual void EnableMessageAcks() = 0;
  // Starts "voip.s"; the result is the start's result only when called on "voip.w".
  virtual bool StartServiceThread() = 0;
  // Calls of native accounts start without the relay allocation request.
  virtual void DisableAllocRequest() = 0;
  // The flag that call start and accept pass to the OS monitor.
  virtual void EnableOsStateQuery(bool notify) = 0;
  virtual void DisableCameraAutoStop() = 0;
  // Turns on the sound manager's speakerphone policy for good.
  virtual void SetSoundMgrFlag() = 0;
  virtual void SetCodecMgrSeconds(unsigned seconds) = 0;
  virtual void SetMinimalBandwidthMode(bool on) = 0;
  virtual void EnableRtpDump(bool on) = 0;
  virtual void SetLayoutOption(bool on) = 0;

  virtual unsigned GetDeviceCount(DeviceType type) = 0;
  // name and id point to buffers of kMaxDeviceNameSize and kMaxDeviceIdSize bytes; both are
  // always terminated when the result is true.
  virtual bool GetDevice(DeviceType type, unsigned index, char *name, char *id) = 0;
  virtual bool GetVideoDeviceType(const char *device_id, voip::VideoCaptureType *type) = 0;
  virtual void SetDevice(DeviceType type, const char *device_id) = 0;
  virtual void SetDeviceMute(DeviceType type, bool mute) = 0;
  virtual bool GetDeviceMute(DeviceType type) = 0;
  virtual void SetDeviceVolume(DeviceType type, float volume) = 0;
  virtual float GetDeviceVolume(DeviceType type) = 0;
  // The three texts may be null.
  virtual void SetProxy(voip::ProxyType type, const char *address, const char *user,
                        const char *password) = 0;

  // path and vibration may be null.
  virtual void SetSound(SoundEvent event, const char *path, const unsigned *vibration,
                        unsigned vibration_count) = 0;
  // The data is read before the call returns.
  virtual void SetSoundFromMemory(SoundEvent event, const void *data, unsigned length,
                                  const unsigned *vibration, unsigned vibration_count,
                                  unsigned value) = 0;
  // Adds (true) or removes (false) the peer in the ring-muted list.
  virtual void SetUserSoundOption(const char *peer_id, bool muted) = 0;
  virtual void EnableSounds(bool mute_all) = 0;
  virtual void SetSoundMode(bool mode_one) = 0;

  // sender may be null.
  virtual void ReadVoipMsg(VoipIncomingMsg kind, const void *data, unsigned length,
                           const char *sender) = 0;
  // A call-settings block, decoded into an incoming invite; text may be null.
  virtual void ReadVoipBlob(const void *data, unsigned length, const char *text) = 0;
  // Delivery result of the outgoing message of that index.
  virtual void SetMessageResult(unsigned message_index, bool delivered) = 0;

  virtual void EnableOutgoingAudio(bool on) = 0;
  virtual void EnableOutgoingVideo(bool on) = 0;
  // The two pointers are not used.
  virtual void CallStart(const char *peer_id, const void *unused_a, const void *unused_b) = 0;
  virtual void CallAccept(const char *peer_id) = 0;
  virtual void CallDecline(const char *peer_id, bool busy) = 0;
  virtual void CallStopAll() = 0;

  virtual void SetVideoCaptureSize(unsigned width, unsigned height) = 0;
  virtual void SetVideoSendSize(unsigned width, unsigned height) = 0;
  // A bool mask option of the capture path.
  virtual void EnableVideoOption(bool on) = 0;
  virtual void SnapStart(const char *peer_id, bool flag, voip::VoipSnapMode mode, int value) = 0;
  // peer_id may be null.
  virtual void SnapStop(const char *peer_id, bool flag) = 0;
  virtual void RefreshCameraState() = 0;
  virtual void SetVideoDeviceFlags(VideoDeviceFlashFlags flash, VideoDeviceTorchFlags torch,
                                   bool flag_a, bool flag_b) = 0;
  // When the peer's session has peers, *peers receives one block of NUL-terminated ids ended by
  // one more NUL; the caller frees it with delete[]. Otherwise *peers is left untouched.
  virtual void GetSessionPeers(const char *peer_id, char **peers) = 0;
  // On a telephone-number call: sends a telephone event and plays its tone.
  virtual void SendDtmf(const char *peer_id, int event_code, int value_a, int value_b) = 0;
  // sas points to kSasBufferSize bytes; true (and the buffer written) only for a non-empty SAS.
  virtual bool GetSAS(const char *peer_id, char *sas) = 0;

  virtual void WindowAdd(void *window, const WindowSettings *settings) = 0;
  virtual void WindowRemove(void *window) = 0;
  virtual void WindowSetPicture(void *window, void *bitmap) = 0;
  virtual void WindowSetAvatar(const char *peer_id, void *bitmap, AvatarType type,
                               voip::WindowThemeType theme, int radius, int value,
                               unsigned softness) = 0;
  virtual void WindowSetAvatarRgba(const char *peer_id, const unsigned char *rgba, int width,
                                   int height, AvatarType type, voip::WindowThemeType theme,
                                   int radius, int value, unsigned softness) = 0;
  virtual void SetOrientation(voip::OrientationMode mode) = 0;
  virtual void WindowSetPeerText(void *window, const char *text, bool flag) = 0;
  virtual void WindowSetPeerCaption(void *window, const char *text, bool flag) = 0;
  virtual void WindowSetLayoutParams(void *window, bool flag, unsigned a, unsigned b, unsigned c,
                                     unsigned d, bool flag_a, bool flag_b) = 0;
  virtual void SetButtonPosition(voip::ButtonType button, voip::ButtonPosition position, int x,
                                 int y) = 0;
  virtual void ShowButton(voip::ButtonType button, bool show) = 0;
  virtual void WindowSetTheme(void *window, voip::WindowThemeType theme, bool flag) = 0;
  virtual void WindowSetCaption(void *window, const char *caption) = 0;

  // Mask text (may be null): a non-empty text loads a mask in the capture path, empty unloads.
  virtual void SetCameraOption1(const char *text) = 0;
  virtual void Reserved59() = 0;
  // A second mask text (may be null).
  virtual void SetCameraOption2(const char *text) = 0;
  virtual void SetAudioEffect(int slot, voip::e_AudioEffect effect) = 0;
  virtual void SetAudioEffectLevel(float level) = 0;

  // Statistics values, handed to the statistics sink on the calling thread.
  virtual void StatSetPeerValue(const char *key, unsigned value, const char *text) = 0;
  virtual void StatSetInfo(const char *text) = 0;
  virtual void StatSetPair(const char *key, const char *value) = 0;

protected:
  virtual ~Voip2() = default;
};

// Version texts put into the signalling data.
const char *GetLibraryBuildString();
unsigned GetLibraryBuildNumber();
// The build tag given to the first successful Create; empty before.
std::string GetClientVersion();

} // namespace voip2

#endif // LIBVOIP_VOIP2_VOIP2_H_
