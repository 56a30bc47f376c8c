// The endpoints of the sound layer as enumeration shows them: the enumerator over the process's
// endpoint list, snapshot collections, and the endpoint objects with their id, friendly name,
// endpoint volume, audio sessions and audio clients. Any thread.
#ifndef PLATFORM_CORE_AUDIO_MM_DEVICE_H_
#define PLATFORM_CORE_AUDIO_MM_DEVICE_H_

#include <memory>
#include <string>
#include <vector>

#include "platform/core_audio/mm_device_api.h"
#include "platform/sound_endpoints/endpoint_registry.h"

namespace core_audio {

class MmDevice : public ComObject<IMMDevice> {
public:
  MmDevice(sound_endpoints::EndpointRegistry *registry,
           std::shared_ptr<sound_endpoints::VirtualEndpoint> endpoint);
  HRESULT Activate(const IID &iid, uint32_t context, void *params, void **out) override;
  HRESULT OpenPropertyStore(uint32_t access, IPropertyStore **out) override;
  HRESULT GetId(std::wstring *id) override;

private:
  // False once the endpoint left the list: its objects can no longer be made.
  bool Present() const;

  sound_endpoints::EndpointRegistry *const registry_;
  const std::shared_ptr<sound_endpoints::VirtualEndpoint> endpoint_;
};

class MmDeviceEnumerator : public ComObject<IMMDeviceEnumerator> {
public:
  explicit MmDeviceEnumerator(sound_endpoints::EndpointRegistry *registry) : registry_(registry) {}
  HRESULT EnumAudioEndpoints(EDataFlow flow, uint32_t state_mask,
                             IMMDeviceCollection **out) override;
  HRESULT GetDefaultAudioEndpoint(EDataFlow flow, ERole role, IMMDevice **out) override;

private:
  sound_endpoints::EndpointRegistry *const registry_;
};

} // namespace core_audio

#endif // PLATFORM_CORE_AUDIO_MM_DEVICE_H_
