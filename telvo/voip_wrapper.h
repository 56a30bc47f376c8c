// Owns the process's call engine: creates and sets it up, carries its outgoing signalling and
// its observer callbacks to the page as JSON events. Made and destroyed on the main thread;
// the engine calls back on its thread "voip.s".
#ifndef TELVO_VOIP_WRAPPER_H_
#define TELVO_VOIP_WRAPPER_H_

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "libvoip/voip2/voip2.h"

class NaclBridge;

class VoipWrapper : public voip2::VoipConnection, public voip2::VoipObserver {
public:
  // How the wrapper gets and ends its engine; the factory's by default (tests put in fakes).
  struct EngineFactory {
    std::function<voip2::Voip2 *(voip2::VoipConnection *, voip2::VoipObserver *,
                                 const std::string &path)>
        create;
    std::function<void(voip2::Voip2 *)> destroy;
  };
  static EngineFactory &ProcessEngineFactory();

  // The call service's host given to the engine, where it publishes each call's statistics
  // record: the deployment's kStatHostVariable ("host[:port]", several separated by ';'), else
  // the default.
  static constexpr const char *kDefaultCallServiceHost = "call.telvo.invalid";
  static constexpr const char *kStatHostVariable = "TELVO_STAT_HOST";
  static std::string CallServiceHost();
  // The engine's settings (the JSON text of the deployment settings) from kSettingsVariable;
  // none when unset.
  static constexpr const char *kSettingsVariable = "TELVO_ENGINE_SETTINGS";
  static std::string EngineSettings();

  VoipWrapper(const std::string &path, NaclBridge *bridge);
  ~VoipWrapper() override;

  // Null when the factory gave no engine.
  voip2::Voip2 *voip() const { return voip_; }
  void SelectDefaultDevices();

  // voip2::VoipConnection
  void SendVoipMsg(const char *account_id, voip2::VoipOutgoingMsg kind, const char *data,
                   unsigned length, unsigned message_index) override;

  // voip2::VoipObserver
  void DeviceListChanged(voip2::DeviceType type) override;
  void DeviceStatusChanged(voip2::DeviceType type, const char *device_id,
                           voip2::DeviceStatus status) override;
  void AudioDeviceVolumeChanged(voip2::DeviceType type, float volume) override;
  void AudioDeviceMuteChanged(voip2::DeviceType type, bool muted) override;
  void AudioDeviceSpeakerphoneChanged(bool on) override;
  void VideoDeviceCapabilityChanged(const char *device_id,
                                    voip2::VideoDeviceCapability capability) override;
  void RenderMouseTap(const char *peer_id, void *window, voip2::MouseTap tap,
                      voip2::ViewArea area) override;
  void ButtonPressed(const char *peer_id, void *window, voip::ButtonType button) override;
  void MissedCall(const char *account_id, const char *peer_id, const char *call_id,
                  unsigned timestamp) override;
  void SessionEvent(const char *account_id, const char *peer_id, const char *call_id,
                    voip2::SessionEvent event) override;
  void FrameSizeChanged(void *window, float proportion) override;
  void VideoStreamChanged(const char *peer_id, void *window, bool shown) override;
  void InterruptByGsmCall(bool interrupted) override;
  void MinimalBandwidthMode_StateChanged(bool on) override;
  void CameraPicture(const unsigned char *data, unsigned length, unsigned width,
                     unsigned height) override;
  void SnapRecordingStatusChanged(const char *peer_id, voip2::SnapRecordingStatus status,
                                  unsigned value_a, unsigned value_b, const unsigned char *data,
                                  unsigned length) override;
  void SnapPicture(const unsigned char *data, unsigned length, unsigned width,
                   unsigned height) override;
  void MaskStateChanged(bool on, const char *text) override;
  void MaskFlagChanged(bool on) override;
  void MaskLoadStatus(const char *mask_path, mask::UrhoMaskLoadStatus status) override;
  void MaskValue(unsigned value) override;

private:
  // The snap status that carries a piece of the file.
  static constexpr voip2::SnapRecordingStatus kSnapData =
      static_cast<voip2::SnapRecordingStatus>(1);

  void Post(const nlohmann::json &event);

  NaclBridge *bridge_;
  voip2::Voip2 *voip_ = nullptr;
};

#endif // TELVO_VOIP_WRAPPER_H_
