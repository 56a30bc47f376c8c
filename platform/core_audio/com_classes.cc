// The classes the sound layer can create by id.
#include "platform/core_audio/media_object_api.h"
#include "platform/core_audio/mm_device.h"
#include "platform/core_audio/voice_capture_media_object.h"
#include "platform/sound_endpoints/endpoint_registry.h"

HRESULT CoCreateInstance(const CLSID &clsid, IUnknown *outer, uint32_t, const IID &iid,
                         void **out) {
  if (!out)
    return E_POINTER;
  *out = nullptr;
  if (outer)
    return E_INVALIDARG;
  IUnknown *object = nullptr;
  sound_endpoints::EndpointRegistry *registry = &sound_endpoints::EndpointRegistry::Instance();
  // The voice-capture class counts as registered only while Available() says so. Otherwise its id
  // falls through to REGDB_E_CLASSNOTREG, like an unknown one.
  if (clsid == CLSID_MMDeviceEnumerator) {
    object = static_cast<IMMDeviceEnumerator *>(new core_audio::MmDeviceEnumerator(registry));
  } else if (clsid == CLSID_CWMAudioAEC && core_audio::VoiceCaptureDmo::Available()) {
    object = static_cast<IMediaObject *>(new core_audio::VoiceCaptureMediaObject(registry));
  } else {
    return REGDB_E_CLASSNOTREG;
  }
  // QueryInterface takes the reference the caller will own, and Release then drops the one from
  // creation. When the object lacks iid, that Release is the last one and destroys it.
  HRESULT hr = object->QueryInterface(iid, out);
  object->Release();
  return hr;
}
