// The capture engine over one camera of the video source layer: it initialises on the device
// named by the activation object's symbolic link, offers the camera's formats as the preview
// stream's media types, adopts a custom media sink as its preview sink and drives it as the
// system engine does: the current type on its stream sink, a presentation clock started at 0,
// one sample for each MEStreamSinkRequestSample. Engine events reach the callback on the
// engine's own thread; samples are handed in on the engine's pump thread.
#ifndef PLATFORM_MEDIA_FOUNDATION_CAPTURE_ENGINE_H_
#define PLATFORM_MEDIA_FOUNDATION_CAPTURE_ENGINE_H_

#include "platform/media_foundation/mfapi.h"

namespace media_foundation {

class CaptureEngineFactory : public ComObject<IMFCaptureEngineClassFactory> {
public:
  HRESULT CreateInstance(const CLSID &clsid, const IID &iid, void **out) override;
};

HRESULT CreateDeviceSourceActivate(IMFAttributes *attributes, IMFActivate **activate);

} // namespace media_foundation

#endif // PLATFORM_MEDIA_FOUNDATION_CAPTURE_ENGINE_H_
