// The engine's callbacks to the plugin host. The engine calls every one of them on its thread
// "voip.s", in the order its thread "voip.w" produced them; texts and byte blocks are valid only
// during the call, and an empty byte block is passed as null.
#ifndef LIBVOIP_VOIP2_VOIP_OBSERVER_H_
#define LIBVOIP_VOIP2_VOIP_OBSERVER_H_

#include "libvoip/voip2/voip_types.h"

namespace voip2 {

class VoipObserver {
public:
  virtual void DeviceListChanged(DeviceType type) = 0;
  virtual void DeviceStatusChanged(DeviceType type, const char *device_id, DeviceStatus status) = 0;
  virtual void AudioDeviceVolumeChanged(DeviceType type, float volume) = 0;
  virtual void AudioDeviceMuteChanged(DeviceType type, bool muted) = 0;
  virtual void AudioDeviceSpeakerphoneChanged(bool on) = 0;
  virtual void VideoDeviceCapabilityChanged(const char * /*device_id*/,
                                            VideoDeviceCapability /*capability*/) {}
  virtual void RenderMouseTap(const char *peer_id, void *window, MouseTap tap, ViewArea area) = 0;
  virtual void ButtonPressed(const char *peer_id, void *window, voip::ButtonType button) = 0;
  // call_id: the session id as 32 hexadecimal digits, empty when there is none.
  virtual void MissedCall(const char *account_id, const char *peer_id, const char *call_id,
                          unsigned timestamp) = 0;
  virtual void SessionEvent(const char *account_id, const char *peer_id, const char *call_id,
                            voip2::SessionEvent event) = 0;
  virtual void FrameSizeChanged(void *window, float proportion) = 0;
  virtual void VideoStreamChanged(const char *peer_id, void *window, bool shown) = 0;
  virtual void InterruptByGsmCall(bool interrupted) = 0;
  virtual void MinimalBandwidthMode_StateChanged(bool on) = 0;
  virtual void CameraPicture(const unsigned char *data, unsigned length, unsigned width,
                             unsigned height) = 0;
  virtual void SnapRecordingStatusChanged(const char *peer_id, SnapRecordingStatus status,
                                          unsigned value_a, unsigned value_b,
                                          const unsigned char *data, unsigned length) = 0;
  virtual void SnapPicture(const unsigned char *data, unsigned length, unsigned width,
                           unsigned height) = 0;
  virtual void MaskStateChanged(bool /*on*/, const char * /*text*/) {}
  virtual void MaskFlagChanged(bool /*on*/) {}
  virtual void MaskLoadStatus(const char * /*mask_path*/, mask::UrhoMaskLoadStatus /*status*/) {}
  virtual void MaskValue(unsigned /*value*/) {}

protected:
  virtual ~VoipObserver() = default;
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_VOIP_OBSERVER_H_
