// Mixer devices over the sound layer's endpoints: mixer n is the n-th render endpoint, then the
// capture endpoints follow. Volume and mute controls drive the endpoint's own volume and mute;
// on/off controls and the source selector keep their value per endpoint.
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/sound_endpoints/endpoint_registry.h"
#include "platform/wave/mixer_api.h"
#include "platform/wave/wave_endpoint.h"

using sound_endpoints::EndpointKind;
using sound_endpoints::EndpointRegistry;
using sound_endpoints::VirtualEndpoint;

struct MixerDevice {
  uint32_t id;
};

namespace {

constexpr uint32_t kVolumeMaximum = 65535;
constexpr int kMicrophoneSource = 1; // of the three sources behind a selector

enum class ControlRole { kVolume, kMute, kBoost, kSelector };

struct Control {
  uint32_t type;
  ControlRole role;
};

struct Line {
  uint32_t component_type;
  uint32_t connections; // destination: its sources; source: 0
  std::vector<Control> controls;
};

// What one mixer looks like: destination 0, then its sources.
struct MixerLayout {
  std::shared_ptr<VirtualEndpoint> endpoint;
  std::vector<Line> lines;
};

// Values that have no place in the endpoint itself.
struct StoredValues {
  bool boost = false;
  int selected_source = kMicrophoneSource; // -1: none
};

std::mutex &StateLock() {
  static std::mutex lock;
  return lock;
}
std::map<std::string, StoredValues> &Stored() {
  static std::map<std::string, StoredValues> values;
  return values;
}
std::set<MixerDevice *> &OpenMixers() {
  static std::set<MixerDevice *> open;
  return open;
}

const Control kVolume{MIXERCONTROL_CONTROLTYPE_VOLUME, ControlRole::kVolume};
const Control kMute{MIXERCONTROL_CONTROLTYPE_MUTE, ControlRole::kMute};
const Control kOnOff{MIXERCONTROL_CONTROLTYPE_ONOFF, ControlRole::kBoost};
const Control kLoudness{MIXERCONTROL_CONTROLTYPE_LOUDNESS, ControlRole::kBoost};
const Control kSelector{MIXERCONTROL_CONTROLTYPE_MUX, ControlRole::kSelector};

std::vector<std::shared_ptr<VirtualEndpoint>> AllEndpoints() {
  EndpointRegistry &registry = EndpointRegistry::Instance();
  std::vector<std::shared_ptr<VirtualEndpoint>> all = registry.Endpoints(EndpointKind::kRender);
  for (auto &capture : registry.Endpoints(EndpointKind::kCapture))
    all.push_back(std::move(capture));
  return all;
}

bool LayoutOf(uint32_t mixer, MixerLayout *layout) {
  std::vector<std::shared_ptr<VirtualEndpoint>> all = AllEndpoints();
  if (mixer >= all.size())
    return false;
  layout->endpoint = all[mixer];
  const std::string &kind = layout->endpoint->mixer_layout();
  if (layout->endpoint->kind() == EndpointKind::kRender) {
    uint32_t type = kind == "headphones" ? MIXERLINE_COMPONENTTYPE_DST_HEADPHONES
                                         : MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    layout->lines = {{type, 1, {kVolume, kMute}}, {MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, 0, {}}};
  } else if (kind == "source") {
    // USB headsets: nothing on the recording line, everything on the microphone.
    layout->lines = {{MIXERLINE_COMPONENTTYPE_DST_WAVEIN, 1, {}},
                     {MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, 0, {kVolume, kMute, kLoudness}}};
  } else if (kind == "mux") {
    layout->lines = {{MIXERLINE_COMPONENTTYPE_DST_WAVEIN, 3, {kSelector}},
                     {MIXERLINE_COMPONENTTYPE_SRC_LINE, 0, {kVolume}},
                     {MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, 0, {kVolume, kMute, kOnOff}},
                     {MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, 0, {kVolume}}};
  } else {
    layout->lines = {{MIXERLINE_COMPONENTTYPE_DST_WAVEIN, 1, {kVolume, kMute, kOnOff}},
                     {MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, 0, {}}};
  }
  return true;
}

// Ids carry their mixer, line and control numbers.
uint32_t LineId(uint32_t mixer, size_t line) { return mixer << 16 | uint32_t(line) << 8; }
uint32_t ControlId(uint32_t mixer, size_t line, size_t control) {
  return LineId(mixer, line) | uint32_t(control + 1);
}

// The mixer id an object argument stands for.
bool MixerOf(HMIXEROBJ object, uint32_t flags, uint32_t *mixer) {
  if (flags == MIXER_OBJECTF_MIXER) {
    {
      std::lock_guard<std::mutex> hold(StateLock());
      for (MixerDevice *open : OpenMixers()) {
        if (reinterpret_cast<HMIXEROBJ>(open) == object) {
          *mixer = open->id;
          return true;
        }
      }
    }
    *mixer = uint32_t(object);
    return *mixer < AllEndpoints().size();
  }
  EndpointKind kind;
  if (flags == MIXER_OBJECTF_HWAVEOUT)
    kind = EndpointKind::kRender;
  else if (flags == MIXER_OBJECTF_HWAVEIN)
    kind = EndpointKind::kCapture;
  else
    return false;
  std::shared_ptr<VirtualEndpoint> endpoint = wave::EndpointFor(kind, object);
  std::vector<std::shared_ptr<VirtualEndpoint>> all = AllEndpoints();
  for (size_t i = 0; endpoint && i < all.size(); ++i) {
    if (all[i] == endpoint) {
      *mixer = uint32_t(i);
      return true;
    }
  }
  return false;
}

void DescribeLine(const MixerLayout &layout, uint32_t mixer, size_t index, MIXERLINEW *line) {
  const Line &described = layout.lines[index];
  line->dwDestination = 0;
  line->dwSource = index == 0 ? 0 : uint32_t(index - 1);
  line->dwLineID = LineId(mixer, index);
  line->fdwLine = MIXERLINE_LINEF_ACTIVE;
  line->dwComponentType = described.component_type;
  line->cChannels = 1;
  line->cConnections = described.connections;
  line->cControls = uint32_t(described.controls.size());
}

void DescribeControl(uint32_t mixer, size_t line, size_t index, const Control &control,
                     uint32_t selector_items, MIXERCONTROLW *out) {
  *out = MIXERCONTROLW();
  out->dwControlID = ControlId(mixer, line, index);
  out->dwControlType = control.type;
  if (control.role == ControlRole::kVolume) {
    out->Bounds.dwMaximum = kVolumeMaximum;
    out->Metrics.cSteps = kVolumeMaximum;
  } else if (control.role == ControlRole::kSelector) {
    out->cMultipleItems = selector_items;
    out->Bounds.dwMaximum = 1;
  } else {
    out->Bounds.dwMaximum = 1;
  }
}

// The control behind an id, with its mixer's layout.
bool FindControl(uint32_t control_id, MixerLayout *layout, const Control **control) {
  uint32_t mixer = control_id >> 16;
  size_t line = (control_id >> 8) & 0xFF;
  size_t index = control_id & 0xFF;
  if (index == 0 || !LayoutOf(mixer, layout) || line >= layout->lines.size() ||
      index > layout->lines[line].controls.size())
    return false;
  *control = &layout->lines[line].controls[index - 1];
  return true;
}

uint32_t *Values(MIXERCONTROLDETAILS *details, size_t count) {
  if (!details->paDetails || details->cbDetails != sizeof(uint32_t) || details->cChannels == 0 ||
      count == 0)
    return nullptr;
  return static_cast<uint32_t *>(details->paDetails);
}

MMRESULT AccessControl(HMIXEROBJ object, MIXERCONTROLDETAILS *details, uint32_t flags, bool write) {
  uint32_t mixer = 0;
  if (!details || !MixerOf(object, flags & 0xF0000000, &mixer))
    return MMSYSERR_INVALHANDLE;
  MixerLayout layout;
  const Control *control = nullptr;
  if (!FindControl(details->dwControlID, &layout, &control) ||
      (details->dwControlID >> 16) != mixer)
    return MIXERR_INVALCONTROL;
  size_t items = control->role == ControlRole::kSelector ? layout.lines[0].connections : 1;
  if (control->role == ControlRole::kSelector && details->cMultipleItems != items)
    return MMSYSERR_INVALPARAM;
  uint32_t *values = Values(details, items);
  if (!values)
    return MMSYSERR_INVALPARAM;
  VirtualEndpoint &endpoint = *layout.endpoint;
  std::lock_guard<std::mutex> hold(StateLock());
  StoredValues &stored = Stored()[endpoint.id()];
  switch (control->role) {
  case ControlRole::kVolume:
    if (write && values[0] > kVolumeMaximum)
      return MIXERR_INVALVALUE;
    if (write)
      endpoint.SetVolume(float(values[0]) / kVolumeMaximum);
    else
      values[0] = uint32_t(endpoint.Volume() * kVolumeMaximum + 0.5f);
    break;
  case ControlRole::kMute:
    if (write)
      endpoint.SetMute(values[0] != 0);
    else
      values[0] = endpoint.Mute() ? 1 : 0;
    break;
  case ControlRole::kBoost:
    if (write)
      stored.boost = values[0] != 0;
    else
      values[0] = stored.boost ? 1 : 0;
    break;
  case ControlRole::kSelector:
    // Item i selects source items - 1 - i; at most one item is set.
    if (write) {
      int selected = -1;
      for (size_t i = 0; i < items; ++i) {
        if (values[i] == 0)
          continue;
        if (selected >= 0)
          return MIXERR_INVALVALUE;
        selected = int(items - 1 - i);
      }
      stored.selected_source = selected;
    } else {
      for (size_t i = 0; i < items; ++i)
        values[i] = int(items - 1 - i) == stored.selected_source ? 1 : 0;
    }
    break;
  }
  return MMSYSERR_NOERROR;
}

} // namespace

uint32_t mixerGetNumDevs() { return uint32_t(AllEndpoints().size()); }

MMRESULT mixerGetDevCapsW(uintptr_t mixer, MIXERCAPSW *caps, uint32_t size) {
  MixerLayout layout;
  if (!caps || size < sizeof *caps)
    return MMSYSERR_INVALPARAM;
  if (mixer > UINT32_MAX || !LayoutOf(uint32_t(mixer), &layout))
    return MMSYSERR_BADDEVICEID;
  *caps = MIXERCAPSW();
  wave::CopyName(layout.endpoint->friendly_name(), caps->szPname);
  caps->cDestinations = 1;
  return MMSYSERR_NOERROR;
}

MMRESULT mixerOpen(HMIXER *out, uint32_t mixer, uintptr_t, uintptr_t, uint32_t flags) {
  MixerLayout layout;
  if (!out || flags != MIXER_OBJECTF_MIXER)
    return MMSYSERR_INVALPARAM;
  if (!LayoutOf(mixer, &layout))
    return MMSYSERR_BADDEVICEID;
  auto *device = new MixerDevice{mixer};
  std::lock_guard<std::mutex> hold(StateLock());
  OpenMixers().insert(device);
  *out = device;
  return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER mixer) {
  std::lock_guard<std::mutex> hold(StateLock());
  if (OpenMixers().erase(mixer) == 0)
    return MMSYSERR_INVALHANDLE;
  delete mixer;
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetID(HMIXEROBJ object, uint32_t *mixer, uint32_t flags) {
  if (!mixer)
    return MMSYSERR_INVALPARAM;
  return MixerOf(object, flags, mixer) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

MMRESULT mixerGetLineInfoW(HMIXEROBJ object, MIXERLINEW *line, uint32_t flags) {
  uint32_t mixer = 0;
  MixerLayout layout;
  if (!line)
    return MMSYSERR_INVALPARAM;
  if (!MixerOf(object, flags & 0xF0000000, &mixer) || !LayoutOf(mixer, &layout))
    return MMSYSERR_INVALHANDLE;
  size_t index = 0;
  switch (flags & 0xF) {
  case MIXER_GETLINEINFOF_DESTINATION:
    if (line->dwDestination != 0)
      return MMSYSERR_INVALPARAM;
    break;
  case MIXER_GETLINEINFOF_SOURCE:
    if (line->dwDestination != 0 || line->dwSource + 1 >= layout.lines.size())
      return MMSYSERR_INVALPARAM;
    index = line->dwSource + 1;
    break;
  case MIXER_GETLINEINFOF_LINEID:
    index = (line->dwLineID >> 8) & 0xFF;
    if ((line->dwLineID >> 16) != mixer || index >= layout.lines.size())
      return MIXERR_INVALLINE;
    break;
  default:
    return MMSYSERR_INVALFLAG;
  }
  DescribeLine(layout, mixer, index, line);
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineControlsW(HMIXEROBJ object, MIXERLINECONTROLSW *controls, uint32_t flags) {
  uint32_t mixer = 0;
  MixerLayout layout;
  if (!controls || !controls->pamxctrl)
    return MMSYSERR_INVALPARAM;
  if (!MixerOf(object, flags & 0xF0000000, &mixer) || !LayoutOf(mixer, &layout))
    return MMSYSERR_INVALHANDLE;
  uint32_t selector_items = layout.lines[0].connections;
  if ((flags & 0xF) == MIXER_GETLINECONTROLSF_ONEBYID) {
    const Control *control = nullptr;
    if (!FindControl(controls->dwControlID, &layout, &control) ||
        (controls->dwControlID >> 16) != mixer)
      return MIXERR_INVALCONTROL;
    uint32_t id = controls->dwControlID;
    DescribeControl(mixer, (id >> 8) & 0xFF, (id & 0xFF) - 1, *control, selector_items,
                    controls->pamxctrl);
    controls->dwLineID = LineId(mixer, (id >> 8) & 0xFF);
    return MMSYSERR_NOERROR;
  }
  if ((flags & 0xF) != MIXER_GETLINECONTROLSF_ALL)
    return MMSYSERR_INVALFLAG;
  size_t line = (controls->dwLineID >> 8) & 0xFF;
  if ((controls->dwLineID >> 16) != mixer || line >= layout.lines.size())
    return MIXERR_INVALLINE;
  const std::vector<Control> &listed = layout.lines[line].controls;
  // The caller's array must have room for exactly the line's controls.
  if (listed.empty() || controls->cControls != listed.size())
    return MMSYSERR_INVALPARAM;
  for (size_t i = 0; i < listed.size(); ++i)
    DescribeControl(mixer, line, i, listed[i], selector_items, &controls->pamxctrl[i]);
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetControlDetailsW(HMIXEROBJ mixer, MIXERCONTROLDETAILS *details, uint32_t flags) {
  return AccessControl(mixer, details, flags, false);
}

MMRESULT mixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS *details, uint32_t flags) {
  return AccessControl(mixer, details, flags, true);
}
