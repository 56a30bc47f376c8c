// The system device enumerator over the video source layer's device list, read afresh for each
// enumeration: one moniker per camera, whose property bag holds "FriendlyName" and "DevicePath"
// and which binds to the camera's capture filter. Any thread.
#ifndef PLATFORM_DIRECTSHOW_DEVICE_ENUMERATOR_H_
#define PLATFORM_DIRECTSHOW_DEVICE_ENUMERATOR_H_

#include <vector>

#include "platform/directshow/dshow.h"
#include "platform/video_source/video_device_list.h"

namespace directshow {

class DeviceEnumerator : public ComObject<ICreateDevEnum> {
public:
  HRESULT CreateClassEnumerator(const CLSID &category, IEnumMoniker **out, DWORD flags) override;
};

} // namespace directshow

#endif // PLATFORM_DIRECTSHOW_DEVICE_ENUMERATOR_H_
