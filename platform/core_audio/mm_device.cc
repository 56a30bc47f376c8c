/*
 * Turns the endpoints of the registry into COM-style objects. The enumerator takes shared pointers
 * from the registry and wraps them in devices, directly for a default endpoint or through a
 * collection that makes devices on request. A device then creates clients, volume controls,
 * session managers and name stores, after checking that its endpoint is still registered. The
 * shared pointers keep an endpoint's memory valid after it has left the registry, so old devices
 * fail with an error code instead of touching freed memory.
 */
#include "platform/core_audio/mm_device.h"

#include "platform/core_audio/audio_client_api.h"
#include "platform/core_audio/audio_session.h"
#include "platform/core_audio/shared_audio_client.h"
#include "platform/core_audio/volume_control.h"
#include "platform/com/string_conversion.h"

namespace core_audio {

namespace {

// A snapshot: endpoints that come or go later change neither the count nor the indexes. Item makes
// a new device on each call, so two calls with the same index give different objects for one
// endpoint.
class DeviceCollection : public ComObject<IMMDeviceCollection> {
public:
  DeviceCollection(sound_endpoints::EndpointRegistry *registry,
                   std::vector<std::shared_ptr<sound_endpoints::VirtualEndpoint>> endpoints)
      : registry_(registry), endpoints_(std::move(endpoints)) {}
  HRESULT GetCount(uint32_t *count) override {
    if (!count)
      return E_POINTER;
    *count = uint32_t(endpoints_.size());
    return S_OK;
  }
  HRESULT Item(uint32_t index, IMMDevice **out) override {
    if (!out)
      return E_POINTER;
    if (index >= endpoints_.size())
      return E_INVALIDARG;
    *out = new MmDevice(registry_, endpoints_[index]);
    return S_OK;
  }

private:
  sound_endpoints::EndpointRegistry *const registry_;
  const std::vector<std::shared_ptr<sound_endpoints::VirtualEndpoint>> endpoints_;
};

// Holds a copy of the name taken when the store was opened, and can't be written.
class NameStore : public ComObject<IPropertyStore> {
public:
  explicit NameStore(std::wstring name) : name_(std::move(name)) {}
  HRESULT GetValue(const PROPERTYKEY &key, PROPVARIANT *value) override {
    if (!value)
      return E_POINTER;
    // A key other than the friendly name still succeeds and leaves the value as initialized here,
    // so callers must check vt and not just the result.
    PropVariantInit(value);
    if (key == PKEY_Device_FriendlyName) {
      value->vt = VT_LPWSTR;
      value->pwszVal = name_;
    }
    return S_OK;
  }
  HRESULT SetValue(const PROPERTYKEY &, const PROPVARIANT &) override { return E_FAIL; }

private:
  const std::wstring name_;
};

// Forwards to VolumeControl and ignores the event context GUIDs that callers pass to the setters.
class EndpointVolume : public ComObject<IAudioEndpointVolume> {
public:
  explicit EndpointVolume(std::shared_ptr<sound_endpoints::VirtualEndpoint> endpoint)
      : volume_(std::move(endpoint)) {}
  HRESULT SetMasterVolumeLevelScalar(float level, const GUID *) override {
    return volume_.SetLevel(level);
  }
  HRESULT GetMasterVolumeLevelScalar(float *level) override { return volume_.GetLevel(level); }
  HRESULT SetMute(bool mute, const GUID *) override { return volume_.SetMute(mute); }
  HRESULT GetMute(bool *mute) override { return volume_.GetMute(mute); }

private:
  const VolumeControl<sound_endpoints::VirtualEndpoint> volume_;
};

} // namespace

MmDevice::MmDevice(sound_endpoints::EndpointRegistry *registry,
                   std::shared_ptr<sound_endpoints::VirtualEndpoint> endpoint)
    : registry_(registry), endpoint_(std::move(endpoint)) {}

// Compares the objects and not just the ids: if another endpoint has been registered under the
// same id, this device still counts as gone.
bool MmDevice::Present() const { return registry_->Find(endpoint_->id()) == endpoint_; }

HRESULT MmDevice::Activate(const IID &iid, uint32_t, void *, void **out) {
  if (!out)
    return E_POINTER;
  *out = nullptr;
  if (!Present())
    return AUDCLNT_E_DEVICE_INVALIDATED;
  // The cast to the exact interface matters because the caller reads the void pointer back as that
  // type. Only these three ids match; even IUnknown's gets E_NOINTERFACE.
  if (iid == IAudioClient::kIid) {
    *out = static_cast<IAudioClient *>(new SharedAudioClient(endpoint_));
  } else if (iid == IAudioEndpointVolume::kIid) {
    *out = static_cast<IAudioEndpointVolume *>(new EndpointVolume(endpoint_));
  } else if (iid == IAudioSessionManager::kIid) {
    // Sessions are offered for render endpoints only.
    if (endpoint_->kind() != sound_endpoints::EndpointKind::kRender)
      return E_NOINTERFACE;
    *out = AudioSession::CreateManager(WideFromUtf8(endpoint_->id()));
  } else {
    return E_NOINTERFACE;
  }
  return S_OK;
}

HRESULT MmDevice::OpenPropertyStore(uint32_t, IPropertyStore **out) {
  if (!out)
    return E_POINTER;
  if (!Present())
    return AUDCLNT_E_DEVICE_INVALIDATED;
  *out = new NameStore(WideFromUtf8(endpoint_->friendly_name()));
  return S_OK;
}

// Needs no presence check, so a caller can still ask which endpoint a device stood for after it
// has left.
HRESULT MmDevice::GetId(std::wstring *id) {
  if (!id)
    return E_POINTER;
  *id = WideFromUtf8(endpoint_->id());
  return S_OK;
}

HRESULT MmDeviceEnumerator::EnumAudioEndpoints(EDataFlow flow, uint32_t state_mask,
                                               IMMDeviceCollection **out) {
  if (!out)
    return E_POINTER;
  std::vector<std::shared_ptr<sound_endpoints::VirtualEndpoint>> endpoints;
  // Only active endpoints are known here, so a mask without that bit gives an empty collection and
  // S_OK, not an error.
  if (state_mask & DEVICE_STATE_ACTIVE) {
    if (flow == eRender || flow == eAll)
      endpoints = registry_->Endpoints(sound_endpoints::EndpointKind::kRender);
    if (flow == eCapture || flow == eAll) {
      auto capture = registry_->Endpoints(sound_endpoints::EndpointKind::kCapture);
      // Render endpoints come first under eAll: with two of them and one capture endpoint, index 2
      // is the capture one.
      endpoints.insert(endpoints.end(), capture.begin(), capture.end());
    }
  }
  *out = new DeviceCollection(registry_, std::move(endpoints));
  return S_OK;
}

HRESULT MmDeviceEnumerator::GetDefaultAudioEndpoint(EDataFlow flow, ERole, IMMDevice **out) {
  if (!out)
    return E_POINTER;
  *out = nullptr;
  // eAll is refused because a default belongs to one direction. The role is ignored, so all roles
  // share the same default.
  if (flow != eRender && flow != eCapture)
    return E_INVALIDARG;
  auto endpoint = registry_->Default(flow == eRender ? sound_endpoints::EndpointKind::kRender
                                                     : sound_endpoints::EndpointKind::kCapture);
  if (!endpoint)
    return E_NOTFOUND;
  *out = new MmDevice(registry_, std::move(endpoint));
  return S_OK;
}

} // namespace core_audio
