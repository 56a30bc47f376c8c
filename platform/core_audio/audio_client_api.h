// Shared-mode sound streams on an endpoint: the audio client, its render, capture and clock
// services, the endpoint volume and the audio session volume. Interfaces only; any thread.
#ifndef PLATFORM_CORE_AUDIO_AUDIO_CLIENT_API_H_
#define PLATFORM_CORE_AUDIO_AUDIO_CLIENT_API_H_

#include "platform/com/com_base.h"
#include "platform/core_audio/kernel_event.h"
#include "platform/sound_endpoints/wave_format.h"

enum AUDCLNT_SHAREMODE { AUDCLNT_SHAREMODE_SHARED = 0, AUDCLNT_SHAREMODE_EXCLUSIVE = 1 };
constexpr uint32_t AUDCLNT_STREAMFLAGS_EVENTCALLBACK = 0x00040000;
constexpr uint32_t AUDCLNT_STREAMFLAGS_NOPERSIST = 0x00080000;
constexpr uint32_t AUDCLNT_BUFFERFLAGS_DATA_DISCONTINUITY = 0x1;
constexpr uint32_t AUDCLNT_BUFFERFLAGS_SILENT = 0x2;

constexpr HRESULT AUDCLNT_E_NOT_INITIALIZED = HRESULT(0x88890001);
constexpr HRESULT AUDCLNT_E_ALREADY_INITIALIZED = HRESULT(0x88890002);
constexpr HRESULT AUDCLNT_E_DEVICE_INVALIDATED = HRESULT(0x88890004);
constexpr HRESULT AUDCLNT_E_NOT_STOPPED = HRESULT(0x88890005);
constexpr HRESULT AUDCLNT_E_BUFFER_TOO_LARGE = HRESULT(0x88890006);
constexpr HRESULT AUDCLNT_E_OUT_OF_ORDER = HRESULT(0x88890007);
constexpr HRESULT AUDCLNT_E_UNSUPPORTED_FORMAT = HRESULT(0x88890008);
constexpr HRESULT AUDCLNT_E_WRONG_ENDPOINT_TYPE = HRESULT(0x88890009);
constexpr HRESULT AUDCLNT_E_EVENTHANDLE_NOT_SET = HRESULT(0x88890014);
constexpr HRESULT AUDCLNT_S_BUFFER_EMPTY = HRESULT(0x08890001);

class IAudioClient : public IUnknown {
public:
  static constexpr IID kIid = {
      0x1cb9ad4c, 0xdbfa, 0x4c32, {0xb1, 0x78, 0xc2, 0xf5, 0x68, 0xa7, 0x03, 0xb2}};
  virtual HRESULT Initialize(AUDCLNT_SHAREMODE mode, uint32_t flags, REFERENCE_TIME duration,
                             REFERENCE_TIME periodicity, const WAVEFORMATEX *format,
                             const GUID *session) = 0;
  virtual HRESULT GetBufferSize(uint32_t *frames) = 0;
  virtual HRESULT GetStreamLatency(REFERENCE_TIME *latency) = 0;
  virtual HRESULT GetCurrentPadding(uint32_t *frames) = 0;
  // S_OK for a format the endpoint runs, S_FALSE with the closest one written to `closest`,
  // AUDCLNT_E_UNSUPPORTED_FORMAT otherwise.
  virtual HRESULT IsFormatSupported(AUDCLNT_SHAREMODE mode, const WAVEFORMATEX *format,
                                    WAVEFORMATEX *closest) = 0;
  virtual HRESULT GetMixFormat(WAVEFORMATEX *format) = 0;
  virtual HRESULT GetDevicePeriod(REFERENCE_TIME *default_period, REFERENCE_TIME *minimum) = 0;
  virtual HRESULT Start() = 0;
  virtual HRESULT Stop() = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT SetEventHandle(HANDLE event) = 0;
  // IAudioRenderClient, IAudioCaptureClient or IAudioClock of the initialised stream.
  virtual HRESULT GetService(const IID &iid, void **out) = 0;
};

class IAudioRenderClient : public IUnknown {
public:
  static constexpr IID kIid = {
      0xf294acfc, 0x3146, 0x4483, {0xa7, 0xbf, 0xad, 0xdc, 0xa7, 0xc2, 0x60, 0xe2}};
  virtual HRESULT GetBuffer(uint32_t frames, uint8_t **data) = 0;
  virtual HRESULT ReleaseBuffer(uint32_t frames, uint32_t flags) = 0;
};

class IAudioCaptureClient : public IUnknown {
public:
  static constexpr IID kIid = {
      0xc8adbd64, 0xe71e, 0x48a0, {0xa4, 0xde, 0x18, 0x5c, 0x39, 0x5c, 0xd3, 0x17}};
  // The next packet, or AUDCLNT_S_BUFFER_EMPTY. `qpc_position` is the counter time of its first
  // frame in 100-ns units.
  virtual HRESULT GetBuffer(uint8_t **data, uint32_t *frames, uint32_t *flags,
                            uint64_t *device_position, uint64_t *qpc_position) = 0;
  virtual HRESULT ReleaseBuffer(uint32_t frames) = 0;
  virtual HRESULT GetNextPacketSize(uint32_t *frames) = 0;
};

class IAudioClock : public IUnknown {
public:
  static constexpr IID kIid = {
      0xcd63314f, 0x3fba, 0x4a1b, {0x81, 0x2c, 0xef, 0x96, 0x35, 0x87, 0x28, 0xe7}};
  // Position in units of the frequency (frames played).
  virtual HRESULT GetFrequency(uint64_t *frequency) = 0;
  virtual HRESULT GetPosition(uint64_t *position, uint64_t *qpc_position) = 0;
};

class IAudioEndpointVolume : public IUnknown {
public:
  static constexpr IID kIid = {
      0x5cdf2c82, 0x841e, 0x4546, {0x97, 0x22, 0x0c, 0xf7, 0x40, 0x78, 0x22, 0x9a}};
  virtual HRESULT SetMasterVolumeLevelScalar(float level, const GUID *context) = 0;
  virtual HRESULT GetMasterVolumeLevelScalar(float *level) = 0;
  virtual HRESULT SetMute(bool mute, const GUID *context) = 0;
  virtual HRESULT GetMute(bool *mute) = 0;
};

class ISimpleAudioVolume : public IUnknown {
public:
  static constexpr IID kIid = {
      0x87ce5498, 0x68d6, 0x44e5, {0x92, 0x15, 0x6d, 0xa4, 0x7e, 0xf8, 0x83, 0xd8}};
  virtual HRESULT SetMasterVolume(float level, const GUID *context) = 0;
  virtual HRESULT GetMasterVolume(float *level) = 0;
  virtual HRESULT SetMute(bool mute, const GUID *context) = 0;
  virtual HRESULT GetMute(bool *mute) = 0;
};

class IAudioSessionControl : public IUnknown {
public:
  static constexpr IID kIid = {
      0xf4b1a599, 0x7266, 0x4319, {0xa8, 0xca, 0xe7, 0x0a, 0xcb, 0x11, 0xe8, 0xcd}};
  virtual HRESULT GetGroupingParam(GUID *grouping) = 0;
  virtual HRESULT SetGroupingParam(const GUID &grouping, const GUID *context) = 0;
};

class IAudioSessionManager : public IUnknown {
public:
  static constexpr IID kIid = {
      0xbfa971f1, 0x4d5e, 0x40bb, {0x93, 0x5e, 0x96, 0x70, 0x39, 0xbf, 0xbe, 0xe4}};
  // A null session id means the default session (GUID_NULL).
  virtual HRESULT GetAudioSessionControl(const GUID *session, uint32_t flags,
                                         IAudioSessionControl **out) = 0;
  virtual HRESULT GetSimpleAudioVolume(const GUID *session, bool cross_process,
                                       ISimpleAudioVolume **out) = 0;
};

#endif // PLATFORM_CORE_AUDIO_AUDIO_CLIENT_API_H_
