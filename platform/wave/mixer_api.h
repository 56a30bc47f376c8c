// The multimedia mixer functions: one mixer per sound endpoint (render endpoints first, then
// capture endpoints), each with one destination line and its source lines and controls. A
// render mixer has a speaker line with volume and mute; a capture mixer a recording line whose
// controls sit where the endpoint's mixer layout puts them. Any thread.
#ifndef PLATFORM_WAVE_MIXER_API_H_
#define PLATFORM_WAVE_MIXER_API_H_

#include <cstdint>

#include "platform/wave/wave_api.h"

struct MixerDevice;
using HMIXER = MixerDevice *;
using HMIXEROBJ = uintptr_t;

constexpr uint32_t MIXER_OBJECTF_MIXER = 0x00000000;
constexpr uint32_t MIXER_OBJECTF_HWAVEOUT = 0x90000000;
constexpr uint32_t MIXER_OBJECTF_HWAVEIN = 0xA0000000;
constexpr uint32_t MIXER_GETLINEINFOF_DESTINATION = 0x0;
constexpr uint32_t MIXER_GETLINEINFOF_SOURCE = 0x1;
constexpr uint32_t MIXER_GETLINEINFOF_LINEID = 0x2;
constexpr uint32_t MIXER_GETLINECONTROLSF_ALL = 0x0;
constexpr uint32_t MIXER_GETLINECONTROLSF_ONEBYID = 0x1;
constexpr uint32_t MIXER_GETCONTROLDETAILSF_VALUE = 0x0;
constexpr uint32_t MIXER_SETCONTROLDETAILSF_VALUE = 0x0;
constexpr MMRESULT MIXERR_INVALLINE = 1024;
constexpr MMRESULT MIXERR_INVALCONTROL = 1025;
constexpr MMRESULT MIXERR_INVALVALUE = 1026;

constexpr uint32_t MIXERLINE_COMPONENTTYPE_DST_SPEAKERS = 4;
constexpr uint32_t MIXERLINE_COMPONENTTYPE_DST_HEADPHONES = 5;
constexpr uint32_t MIXERLINE_COMPONENTTYPE_DST_WAVEIN = 7;
constexpr uint32_t MIXERLINE_COMPONENTTYPE_SRC_LINE = 0x1002;
constexpr uint32_t MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE = 0x1003;
constexpr uint32_t MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC = 0x1005;
constexpr uint32_t MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT = 0x1008;
constexpr uint32_t MIXERLINE_LINEF_ACTIVE = 0x1;
constexpr uint32_t MIXERLINE_LINEF_DISCONNECTED = 0x8000;

constexpr uint32_t MIXERCONTROL_CONTROLTYPE_VOLUME = 0x50030001;
constexpr uint32_t MIXERCONTROL_CONTROLTYPE_MUTE = 0x20010002;
constexpr uint32_t MIXERCONTROL_CONTROLTYPE_ONOFF = 0x20010001;
constexpr uint32_t MIXERCONTROL_CONTROLTYPE_LOUDNESS = 0x20010004;
constexpr uint32_t MIXERCONTROL_CONTROLTYPE_BOOLEAN = 0x20010000;
constexpr uint32_t MIXERCONTROL_CONTROLTYPE_MUX = 0x70010001;

struct MIXERCAPSW {
  wchar_t szPname[MAXPNAMELEN];
  uint32_t cDestinations;
};

struct MIXERLINEW {
  uint32_t cbStruct;
  uint32_t dwDestination;
  uint32_t dwSource;
  uint32_t dwLineID;
  uint32_t fdwLine;
  uint32_t dwComponentType;
  uint32_t cChannels;
  uint32_t cConnections;
  uint32_t cControls;
};

struct MIXERCONTROLW {
  uint32_t dwControlID;
  uint32_t dwControlType;
  uint32_t cMultipleItems;
  struct {
    uint32_t dwMinimum;
    uint32_t dwMaximum;
  } Bounds;
  struct {
    uint32_t cSteps;
  } Metrics;
};

struct MIXERLINECONTROLSW {
  uint32_t dwLineID;
  uint32_t dwControlID; // for MIXER_GETLINECONTROLSF_ONEBYID
  uint32_t cControls;
  MIXERCONTROLW *pamxctrl;
};

// Values are 4-byte unsigned or boolean entries: cChannels × (cMultipleItems or 1) of them.
struct MIXERCONTROLDETAILS {
  uint32_t dwControlID;
  uint32_t cChannels;
  uint32_t cMultipleItems;
  uint32_t cbDetails;
  void *paDetails;
};

uint32_t mixerGetNumDevs();
MMRESULT mixerGetDevCapsW(uintptr_t mixer, MIXERCAPSW *caps, uint32_t size);
MMRESULT mixerOpen(HMIXER *out, uint32_t mixer, uintptr_t callback, uintptr_t instance,
                   uint32_t flags);
MMRESULT mixerClose(HMIXER mixer);
// The mixer of an open wave device (MIXER_OBJECTF_HWAVEOUT / HWAVEIN) or of a mixer id.
MMRESULT mixerGetID(HMIXEROBJ object, uint32_t *mixer, uint32_t flags);
MMRESULT mixerGetLineInfoW(HMIXEROBJ mixer, MIXERLINEW *line, uint32_t flags);
MMRESULT mixerGetLineControlsW(HMIXEROBJ mixer, MIXERLINECONTROLSW *controls, uint32_t flags);
MMRESULT mixerGetControlDetailsW(HMIXEROBJ mixer, MIXERCONTROLDETAILS *details, uint32_t flags);
MMRESULT mixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS *details, uint32_t flags);

#endif // PLATFORM_WAVE_MIXER_API_H_
