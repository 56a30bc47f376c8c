// GMock doubles of the managers the engine creates (sounds, OS monitor, camera, codecs). For the
// engine's tests.
#ifndef LIBVOIP_VOIP2_MOCK_MANAGERS_H_
#define LIBVOIP_VOIP2_MOCK_MANAGERS_H_

#include <gmock/gmock.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "libvoip/voip2/managers.h"

namespace voip2 {

class MockSoundMgr : public SoundMgr {
public:
  MOCK_METHOD(void, SetOutgoingMedia, (bool, bool), (override));
  MOCK_METHOD(bool, SetSoundFile, (SoundEvent, const std::string &, const std::vector<uint32_t> &),
              (override));
  MOCK_METHOD(bool, SetSoundData,
              (SoundEvent, const void *, size_t, const std::vector<uint32_t> &, unsigned),
              (override));
  MOCK_METHOD(void, SetRingMutedForAll, (bool), (override));
  MOCK_METHOD(void, SetRingMutedForPeer, (const std::string &, bool), (override));
  MOCK_METHOD(bool, PlayDtmfTone, (int, int, int), (override));
  MOCK_METHOD(void, SetPeerSoundState, (const std::string &, SoundEvent), (override));
  MOCK_METHOD(void, UpdatePeerSoundState, (const std::string &, SoundEvent), (override));
  MOCK_METHOD(void, EndPeerSoundState, (const std::string &, int), (override));
  MOCK_METHOD(void, SetOsFlag, (bool), (override));
  MOCK_METHOD(void, SetDeviceFlag, (bool), (override));
  MOCK_METHOD(void, SetVideoBlockA, (bool), (override));
  MOCK_METHOD(void, SetVideoCall, (bool), (override));
  MOCK_METHOD(void, SetVideoOn, (bool), (override));
  MOCK_METHOD(void, SetSoundMode, (bool), (override));
  MOCK_METHOD(void, SetRouteFrozen, (bool), (override));
  MOCK_METHOD(void, EnableSpeakerPolicy, (), (override));
  MOCK_METHOD(void, Die, ());
  ~MockSoundMgr() override { Die(); }
};

class MockOsMonitor : public OsMonitor {
public:
  MOCK_METHOD(bool, Start, (bool *, bool), (override));
  MOCK_METHOD(void, Stop, (), (override));
  MOCK_METHOD(void, Die, ());
  ~MockOsMonitor() override { Die(); }
};

class MockCameraMgr : public CameraMgr {
public:
  MOCK_METHOD(void, StopCamera, (), (override));
  MOCK_METHOD(std::string, CurrentDeviceId, (), (const, override));
  MOCK_METHOD(unsigned, GetDeviceCount, (), (override));
  MOCK_METHOD(bool, GetDevice, (unsigned, std::string *, std::string *), (override));
  MOCK_METHOD(bool, SelectDevice, (const std::string &), (override));
  MOCK_METHOD(bool, StartCamera, (bool), (override));
  MOCK_METHOD(bool, GetDeviceType, (const std::string &, voip::VideoCaptureType *), (override));
  MOCK_METHOD(void, SetCaptureSize, (uint32_t, uint32_t), (override));
  MOCK_METHOD(void, SetSendSize, (uint32_t, uint32_t), (override));
  MOCK_METHOD(void, SetOrientation, (voip::OrientationMode), (override));
  MOCK_METHOD(void, SetDeviceFlags, (int, int, int), (override));
  MOCK_METHOD(void, SetCodecOption, (uint8_t), (override));
  MOCK_METHOD(void, SetMask, (const std::string &), (override));
  MOCK_METHOD(void, SetMaskText, (const std::string &), (override));
  MOCK_METHOD(void, EnableMaskOption, (bool), (override));
  MOCK_METHOD(void, Refresh, (bool), (override));
  MOCK_METHOD(void, SetCaptureMode, (int), (override));
  MOCK_METHOD(void, SetPointerPosition, (double, double), (override));
  MOCK_METHOD(void, PointerEvent, (int, double, double), (override));
  MOCK_METHOD(void, Die, ());
  ~MockCameraMgr() override { Die(); }
};

class MockCodecMgr : public CodecMgr {
public:
  MOCK_METHOD(bool, SetMbm, (bool), (override));
  MOCK_METHOD(void, AddPeer, (const std::string &, bool), (override));
  MOCK_METHOD(bool, ActivatePeer, (const std::string &), (override));
  MOCK_METHOD(void, RemovePeer, (const std::string &), (override));
  MOCK_METHOD(void, SetRefreshIdleSeconds, (uint32_t), (override));
  MOCK_METHOD(bool, UpdatePeerCodecs, (const std::string &, const std::string &), (override));
  MOCK_METHOD(void, UpdatePeerMbm, (const std::string &, const std::string &), (override));
  MOCK_METHOD(void, Die, ());
  ~MockCodecMgr() override { Die(); }
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_MOCK_MANAGERS_H_
