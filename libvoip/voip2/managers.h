// The engine's managers as its frame sees them (created at start-up, deleted at shutdown, all on
// "voip.w"), and the observer interfaces through which they report; observers may be called
// from other threads and post themselves to "voip.w".
#ifndef LIBVOIP_VOIP2_MANAGERS_H_
#define LIBVOIP_VOIP2_MANAGERS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/voice_engine/voice_engine.h"
#include "libvoip/voip2/voip_types.h"
#include "video/engine/video_engine.h"
#include "video/coding/video_frame.h"

namespace voip2 {

class SoundMgrObserver {
public:
  virtual void OnSpeakerphoneChanged(bool on) = 0;

protected:
  virtual ~SoundMgrObserver() = default;
};

class SoundMgr {
public:
  virtual ~SoundMgr() = default;
  virtual void SetOutgoingMedia(bool audio, bool video) = 0;
  // Sound sources of a state; false leaves the state silent.
  virtual bool SetSoundFile(SoundEvent state, const std::string &path,
                            const std::vector<uint32_t> &vibration) = 0;
  // `rate` 0: the bytes are an MP3 stream; otherwise 16-bit mono samples at that rate.
  virtual bool SetSoundData(SoundEvent state, const void *bytes, size_t length,
                            const std::vector<uint32_t> &vibration, unsigned rate) = 0;
  virtual void SetRingMutedForAll(bool muted) = 0;
  virtual void SetRingMutedForPeer(const std::string &peer_id, bool muted) = 0;
  virtual bool PlayDtmfTone(int tone, int duration_ms, int attenuation_db) = 0;
  // Per-peer sound states of the call flow; `end_code` is a session end code (128..142).
  virtual void SetPeerSoundState(const std::string &peer_id, SoundEvent state) = 0;
  virtual void UpdatePeerSoundState(const std::string &peer_id, SoundEvent state) = 0;
  virtual void EndPeerSoundState(const std::string &peer_id, int end_code) = 0;
  // Speakerphone inputs.
  virtual void SetOsFlag(bool on) = 0;
  virtual void SetDeviceFlag(bool on) = 0;
  virtual void SetVideoBlockA(bool on) = 0;
  virtual void SetVideoCall(bool on) = 0;
  virtual void SetVideoOn(bool on) = 0;
  virtual void SetSoundMode(bool speaker) = 0;
  virtual void SetRouteFrozen(bool frozen) = 0;
  virtual void EnableSpeakerPolicy() = 0;
};

class OsMonitorObserver {
public:
  // The system's flag the sound manager weighs in its speakerphone decision.
  virtual void OnOsSoundFlag(bool value) = 0;
  // The system's two reasons to pause the outgoing video.
  virtual void OnVideoPauseA(bool paused) = 0;
  virtual void OnVideoPauseB(bool paused) = 0;
  virtual void OnGsmCall(bool interrupted) = 0;
  virtual void OnNetworkType(int type, int subtype) = 0;
  virtual void OnNetworkValue(int value, bool flag) = 0;

protected:
  virtual ~OsMonitorObserver() = default;
};

class OsMonitor {
public:
  virtual ~OsMonitor() = default;
  // Started whenever a call session is created, with the engine's OS-monitor option; `out`
  // receives a value for the sound manager.
  virtual bool Start(bool *out, bool option) = 0;
  // When the last session has ended.
  virtual void Stop() = 0;
};

class CameraMgrObserver {
public:
  virtual void OnCameraState(const std::string &device_id, int capture_state, unsigned value) = 0;
  virtual void OnCameraListChanged() = 0;
  virtual void OnFocusPoint(bool show, float x, float y) = 0;
  virtual void OnCameraEvent(int value) = 0;
  virtual void OnCameraPicture(const std::vector<uint8_t> &pixels, unsigned width,
                               unsigned height) = 0;
  virtual void OnCameraCapability(const std::string &device_id, int32_t flash_modes,
                                  int16_t location) = 0;
  // The video engine's events of the selected device, on its threads: a status with the
  // device's kind and location, and a device value.
  virtual void OnCameraStatus(const std::string &device_id, voip::VideoCaptureType kind,
                              int location, int status, int extra) = 0;
  virtual void OnCameraDeviceValue(const std::string &device_id, int value) = 0;
  // The capture path's focus point: shown or not, and where.
  virtual void OnCaptureValue(bool show, float x, float y) = 0;
  // Every captured frame that is not kept, on the capture thread.
  virtual void OnPreviewFrame(const webrtc::VideoFrame &frame) = 0;

protected:
  virtual ~CameraMgrObserver() = default;
};

class CameraMgr {
public:
  virtual ~CameraMgr() = default;
  virtual void StopCamera() = 0;
  // The unique id of the current capture device; empty when there is none.
  virtual std::string CurrentDeviceId() const = 0;
  // Capture devices: cameras, virtual cameras and screens as one sequence.
  virtual unsigned GetDeviceCount() = 0;
  virtual bool GetDevice(unsigned index, std::string *name, std::string *id) = 0;
  // An empty id is refused.
  virtual bool SelectDevice(const std::string &id) = 0;
  // Opens and starts the selected device, for the masks peer when `mask_mode`.
  virtual bool StartCamera(bool mask_mode) = 0;
  // False when no device list holds the id; `type` is then untouched.
  virtual bool GetDeviceType(const std::string &id, voip::VideoCaptureType *type) = 0;
  // Output sizes in mask mode and outside it; applied at once to an open device of that mode.
  virtual void SetCaptureSize(uint32_t width, uint32_t height) = 0;
  virtual void SetSendSize(uint32_t width, uint32_t height) = 0;
  virtual void SetOrientation(voip::OrientationMode mode) = 0;
  virtual void SetDeviceFlags(int flash, int torch, int option) = 0;
  // Handed to the capture path at each start.
  virtual void SetCodecOption(uint8_t option) = 0;
  // The mask renderer of the capture path: a mask to load (empty unloads), its text and option.
  virtual void SetMask(const std::string &path) = 0;
  virtual void SetMaskText(const std::string &text) = 0;
  virtual void EnableMaskOption(bool on) = 0;
  // An open device is given the flag; otherwise the page gets an empty picture.
  virtual void Refresh(bool capture_flag) = 0;
  virtual void SetCaptureMode(int mode) = 0;
  virtual void SetPointerPosition(double x, double y) = 0;
  virtual void PointerEvent(int kind, double x, double y) = 0;
};

class CodecMgrObserver {
public:
  virtual void OnMinimalBandwidthModeChanged(bool on) = 0;

protected:
  virtual ~CodecMgrObserver() = default;
};

class CodecMgr {
public:
  virtual ~CodecMgr() = default;
  // False when the mode was already so.
  virtual bool SetMbm(bool on) = 0;
  virtual void AddPeer(const std::string &peer_id, bool pstn) = 0;
  virtual bool ActivatePeer(const std::string &peer_id) = 0;
  virtual void RemovePeer(const std::string &peer_id) = 0;
  virtual void SetRefreshIdleSeconds(uint32_t seconds) = 0;
  // False: the peer is active and no send codec could be applied.
  virtual bool UpdatePeerCodecs(const std::string &peer_id, const std::string &signaling_data) = 0;
  virtual void UpdatePeerMbm(const std::string &peer_id, const std::string &signaling_data) = 0;
};

// The mask channel's reports.
class LumoChannelObserver {
public:
  virtual void OnSnapPicture(const std::vector<uint8_t> &pixels, unsigned width,
                             unsigned height) = 0;
  virtual void OnSnapStatus(const std::string &peer_id, SnapRecordingStatus status,
                            unsigned value_a, unsigned value_b,
                            const std::vector<uint8_t> &data) = 0;

protected:
  virtual ~LumoChannelObserver() = default;
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_MANAGERS_H_
