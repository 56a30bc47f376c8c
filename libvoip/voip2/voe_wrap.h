// The engine's holder of the voice engine's sub-interfaces, with the channel operations of the
// media channels, and the device observer it reports to. Created and used on "voip.w"; received
// packets come on "network"; the observer may be called from the voice engine's threads.
#ifndef LIBVOIP_VOIP2_VOE_WRAP_H_
#define LIBVOIP_VOIP2_VOE_WRAP_H_

#include <string>

#include "audio/voice_engine/voe_media_process.h"
#include "audio/voice_engine/voice_channel_observer.h"
#include "audio/voice_engine/voice_engine.h"
#include "libvoip/transport_manager/media_engine_channels.h"
#include "libvoip/voip2/voip_types.h"

namespace voip {

class IVoEDeviceObserver {
public:
  virtual void OnVolumeChanged(AudioDeviceType type, unsigned level) = 0;
  virtual void OnMuteChanged(AudioDeviceType type, bool muted) = 0;
  virtual void OnDeviceText(const std::string &text) = 0;
  // 1: the playback device failed; 0: it works again.
  virtual void OnDeviceError(int code) = 0;
  virtual void OnAudioPath(int code) = 0;
  virtual void OnDeviceEvent(int value) = 0;

protected:
  virtual ~IVoEDeviceObserver() = default;
};

class VoEWrap : public VoEWrapChannels {
public:
  virtual ~VoEWrap() = default;
  virtual bool Init(bool no_device, const voip2::CreatePrms *create_prms) = 0;
  virtual void SetDeviceObserver(IVoEDeviceObserver *observer) = 0;
  // Audio devices of a kind (recording or playback); a device the system names without an id
  // gets the id "@name=" + its name. Other kinds fail without reaching the voice engine.
  virtual bool GetDeviceCount(AudioDeviceType type, unsigned *count) = 0;
  virtual bool GetDeviceName(AudioDeviceType type, unsigned index, std::string *name,
                             std::string *id) = 0;
  // Selects by unique id (empty: the first device) and remembers the selection.
  virtual bool SetDevice(AudioDeviceType type, const std::string &id) = 0;
  // Selects the device at `index`; index and id are remembered even when the voice engine
  // refuses, so a later re-selection tries the same id again.
  virtual bool SetDeviceById(AudioDeviceType type, unsigned index, const std::string &id) = 0;
  // The remembered index (-1: none, also for other kinds) and id.
  virtual int GetSelectedDevice(AudioDeviceType type, std::string *id) = 0;
  virtual bool SetDeviceMute(AudioDeviceType type, bool mute) = 0;
  virtual bool GetDeviceMute(AudioDeviceType type, bool *mute) = 0;
  // Levels 0-255.
  virtual bool SetDeviceVolume(AudioDeviceType type, unsigned level) = 0;
  virtual bool GetDeviceVolume(AudioDeviceType type, unsigned *level) = 0;
  // Echo control, gain control and noise suppression as the engine wants them.
  virtual void ApplyAudioProcessingDefaults() = 0;
  // Device playout, started (initialised first when needed) and stopped; true without a device.
  virtual bool StartPlayout() = 0;
  virtual int StopPlayout() = 0;
  virtual bool StartRecording() = 0;
  virtual int StopRecording() = 0;
  virtual bool SetAudioModeControl(int mode) = 0;
  virtual void ReceivedRTCPPacket(int channel, const void *data, unsigned length) = 0;
  // A telephone event of 160 ms at 10 dB on a sending channel.
  virtual bool SendTelephoneEvent(int channel, int event) = 0;
  // The voice effect of the captured sound: one effect per slot and one level for all.
  virtual bool SetAudioEffect(int slot, voip::e_AudioEffect effect) = 0;
  virtual bool SetAudioEffectLevel(double level) = 0;
  // Channel -1: the blocks of all channels of the kind, on the voice engine's thread of it.
  virtual bool RegisterExternalMediaProcessing(int channel, webrtc::ProcessingTypes type,
                                               webrtc::VoEMediaProcess *processor) = 0;
  virtual bool DeRegisterExternalMediaProcessing(int channel, webrtc::ProcessingTypes type) = 0;
  // A local tone on the playout: tone 0-15, 100-60000 ms, 0-36 dB.
  virtual bool PlayDtmfTone(int tone, int duration_ms, int attenuation_db) = 0;
  // The voice engine's two loudspeaker switches: the bool form answers the same before and after
  // the engine's start-up, the int form (non-zero: on) only once the engine is initialised.
  virtual bool SetLoudspeakerStatus(bool on) = 0;
  virtual bool SetLoudspeakerStatus(int on) = 0;
  virtual bool GetLoudspeakerStatus(bool *on) = 0;
  // The voice engine's codec table and its send codec (0 on success).
  virtual int NumOfCodecs() = 0;
  virtual int GetCodec(int index, webrtc::VoiceCodec *codec) = 0;
  virtual int SetSendCodec(const webrtc::VoiceCodec &codec, bool mbm) = 0;
};

} // namespace voip

#endif // LIBVOIP_VOIP2_VOE_WRAP_H_
