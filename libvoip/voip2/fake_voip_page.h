// A page that ignores every engine callback and every outgoing message; a test's page derives
// from it and overrides what it watches.
#ifndef LIBVOIP_VOIP2_FAKE_VOIP_PAGE_H_
#define LIBVOIP_VOIP2_FAKE_VOIP_PAGE_H_

#include "libvoip/voip2/voip_connection.h"
#include "libvoip/voip2/voip_observer.h"

namespace voip2 {

class FakeVoipPage : public VoipObserver, public VoipConnection {
public:
  void SendVoipMsg(const char *, VoipOutgoingMsg, const char *, unsigned, unsigned) override {}
  void DeviceListChanged(DeviceType) override {}
  void DeviceStatusChanged(DeviceType, const char *, DeviceStatus) override {}
  void AudioDeviceVolumeChanged(DeviceType, float) override {}
  void AudioDeviceMuteChanged(DeviceType, bool) override {}
  void AudioDeviceSpeakerphoneChanged(bool) override {}
  void RenderMouseTap(const char *, void *, MouseTap, ViewArea) override {}
  void ButtonPressed(const char *, void *, voip::ButtonType) override {}
  void MissedCall(const char *, const char *, const char *, unsigned) override {}
  void SessionEvent(const char *, const char *, const char *, voip2::SessionEvent) override {}
  void FrameSizeChanged(void *, float) override {}
  void VideoStreamChanged(const char *, void *, bool) override {}
  void InterruptByGsmCall(bool) override {}
  void MinimalBandwidthMode_StateChanged(bool) override {}
  void CameraPicture(const unsigned char *, unsigned, unsigned, unsigned) override {}
  void SnapRecordingStatusChanged(const char *, SnapRecordingStatus, unsigned, unsigned,
                                  const unsigned char *, unsigned) override {}
  void SnapPicture(const unsigned char *, unsigned, unsigned, unsigned) override {}
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_FAKE_VOIP_PAGE_H_
