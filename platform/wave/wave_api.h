// The multimedia wave functions: wave output and input devices that play and fill queued blocks
// (headers) in real time, their positions and capabilities, and the millisecond clock. Device n
// is the n-th render or capture endpoint of the sound layer; the mapper is the first one. Any
// thread; each open device has a lock and a device thread of its own.
#ifndef PLATFORM_WAVE_WAVE_API_H_
#define PLATFORM_WAVE_WAVE_API_H_

#include <cstddef>
#include <cstdint>

#include "platform/sound_endpoints/wave_format.h"

using MMRESULT = uint32_t;
constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;

constexpr uint32_t WAVE_MAPPER = 0xFFFFFFFF;
constexpr uint32_t WAVE_FORMAT_QUERY = 0x0001;
constexpr uint32_t WAVE_MAPPED_DEFAULT_COMMUNICATION_DEVICE = 0x0010;
constexpr uint32_t CALLBACK_NULL = 0;

constexpr uint32_t WHDR_DONE = 0x01;
constexpr uint32_t WHDR_PREPARED = 0x02;
constexpr uint32_t WHDR_INQUEUE = 0x10;

constexpr uint32_t WAVECAPS_VOLUME = 0x0004;
constexpr uint32_t WAVECAPS_LRVOLUME = 0x0008;
constexpr size_t MAXPNAMELEN = 32;

constexpr uint32_t DRV_QUERYFUNCTIONINSTANCEID = 0x0811;
constexpr uint32_t DRV_QUERYFUNCTIONINSTANCEIDSIZE = 0x0812;

constexpr uint32_t TIME_MS = 0x1;
constexpr uint32_t TIME_SAMPLES = 0x2;
constexpr uint32_t TIME_BYTES = 0x4;

struct WAVEHDR {
  char *lpData;
  uint32_t dwBufferLength;
  uint32_t dwBytesRecorded;
  uintptr_t dwUser;
  uint32_t dwFlags;
  uint32_t dwLoops;
  WAVEHDR *lpNext;
  uintptr_t reserved;
};

struct WAVEOUTCAPSW {
  uint16_t wMid;
  uint16_t wPid;
  uint32_t vDriverVersion;
  wchar_t szPname[MAXPNAMELEN];
  uint32_t dwFormats;
  uint16_t wChannels;
  uint32_t dwSupport;
};

struct WAVEINCAPSW {
  uint16_t wMid;
  uint16_t wPid;
  uint32_t vDriverVersion;
  wchar_t szPname[MAXPNAMELEN];
  uint32_t dwFormats;
  uint16_t wChannels;
};

struct MMTIME {
  uint32_t wType;
  union {
    uint32_t ms;
    uint32_t sample;
    uint32_t cb;
  } u;
};

struct WaveDevice;
using HWAVEOUT = WaveDevice *;
using HWAVEIN = WaveDevice *;

// A device argument is a device index, WAVE_MAPPER, or an open handle cast to an integer.
uint32_t waveOutGetNumDevs();
MMRESULT waveOutGetDevCapsW(uintptr_t device, WAVEOUTCAPSW *caps, uint32_t size);
MMRESULT waveOutOpen(HWAVEOUT *out, uint32_t device, const WAVEFORMATEX *format, uintptr_t callback,
                     uintptr_t instance, uint32_t flags);
MMRESULT waveOutClose(HWAVEOUT device);
MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR *header, uint32_t size);
MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR *header, uint32_t size);
MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR *header, uint32_t size);
MMRESULT waveOutReset(HWAVEOUT device);
MMRESULT waveOutGetPosition(HWAVEOUT device, MMTIME *time, uint32_t size);
MMRESULT waveOutGetVolume(HWAVEOUT device, uint32_t *volume);
MMRESULT waveOutSetVolume(HWAVEOUT device, uint32_t volume);
MMRESULT waveOutMessage(uintptr_t device, uint32_t message, uintptr_t param1, uintptr_t param2);
MMRESULT waveOutGetErrorTextA(MMRESULT error, char *text, uint32_t size);

uint32_t waveInGetNumDevs();
MMRESULT waveInGetDevCapsW(uintptr_t device, WAVEINCAPSW *caps, uint32_t size);
MMRESULT waveInOpen(HWAVEIN *out, uint32_t device, const WAVEFORMATEX *format, uintptr_t callback,
                    uintptr_t instance, uint32_t flags);
MMRESULT waveInClose(HWAVEIN device);
MMRESULT waveInPrepareHeader(HWAVEIN device, WAVEHDR *header, uint32_t size);
MMRESULT waveInUnprepareHeader(HWAVEIN device, WAVEHDR *header, uint32_t size);
MMRESULT waveInAddBuffer(HWAVEIN device, WAVEHDR *header, uint32_t size);
MMRESULT waveInStart(HWAVEIN device);
MMRESULT waveInStop(HWAVEIN device);
MMRESULT waveInReset(HWAVEIN device);
MMRESULT waveInGetPosition(HWAVEIN device, MMTIME *time, uint32_t size);
MMRESULT waveInMessage(uintptr_t device, uint32_t message, uintptr_t param1, uintptr_t param2);
MMRESULT waveInGetErrorTextA(MMRESULT error, char *text, uint32_t size);

// Milliseconds of the monotonic clock (wraps after 49 days).
uint32_t timeGetTime();

#endif // PLATFORM_WAVE_WAVE_API_H_
