// The capture filter of one camera of the video source layer: one output pin of the capture
// category whose stream capabilities are the source's formats, the frame-rate lists of its
// video control, and streaming while the filter runs (paused and stopped filters deliver
// nothing). Samples go to the connected input pin on the source's thread.
#ifndef PLATFORM_DIRECTSHOW_CAMERA_FILTER_H_
#define PLATFORM_DIRECTSHOW_CAMERA_FILTER_H_

#include <atomic>
#include <memory>
#include <vector>

#include "platform/directshow/base_classes.h"
#include "platform/video_source/video_device_list.h"

namespace directshow {

class CameraFilter;

class CameraOutputPin : public CBasePin, public IAMStreamConfig, public IKsPropertySet {
public:
  CameraOutputPin(CameraFilter *filter, CCritSec *lock);

  HRESULT QueryInterface(const IID &iid, void **out) override;
  uint32_t AddRef() override { return CBasePin::AddRef(); }
  uint32_t Release() override { return CBasePin::Release(); }

  HRESULT CheckMediaType(const CMediaType *type) override;
  HRESULT GetMediaType(int position, CMediaType *type) override;
  HRESULT CompleteConnect(IPin *receiver) override;
  HRESULT BreakConnect() override;

  HRESULT SetFormat(AM_MEDIA_TYPE *type) override;
  HRESULT GetFormat(AM_MEDIA_TYPE **type) override;
  HRESULT GetNumberOfCapabilities(int *count, int *size) override;
  HRESULT GetStreamCaps(int index, AM_MEDIA_TYPE **type, BYTE *caps) override;

  HRESULT Get(const GUID &set, DWORD id, void *instance, DWORD instance_bytes, void *data,
              DWORD data_bytes, DWORD *returned) override;

  // The connected format as a source format, its rate taken from the frame time.
  video_source::VideoFormat ConnectedFormat() const;
  void Deliver(const video_source::VideoSample &sample);

private:
  CameraFilter *camera_;
  int chosen_ = -1;
  CMediaType chosen_type_;
  IMemInputPin *receiver_ = nullptr;
};

class CameraFilter : public CBaseFilter, public IAMVideoControl {
public:
  explicit CameraFilter(const video_source::VideoDeviceEntry &entry);
  ~CameraFilter() override;

  HRESULT QueryInterface(const IID &iid, void **out) override;
  uint32_t AddRef() override { return CBaseFilter::AddRef(); }
  uint32_t Release() override { return CBaseFilter::Release(); }

  HRESULT Stop() override;
  HRESULT Pause() override;
  HRESULT Run(REFERENCE_TIME start) override;
  int GetPinCount() override { return 1; }
  CBasePin *GetPin(int n) override { return n == 0 ? &pin_ : nullptr; }

  HRESULT GetFrameRateList(IPin *pin, LONG index, SIZE dimensions, LONG *count,
                           LONGLONG **durations) override;

  const std::vector<video_source::VideoFormat> &formats() const { return formats_; }
  bool silent() const {
    return entry_.silent_under == video_source::CameraPath::kDirectShow ||
           entry_.silent_under == video_source::CameraPath::kAll;
  }

private:
  void StopStreaming();

  CCritSec lock_;
  video_source::VideoDeviceEntry entry_;
  std::unique_ptr<video_source::VideoSource> source_;
  std::vector<video_source::VideoFormat> formats_;
  CameraOutputPin pin_;
  bool streaming_ = false;
};

// The media type of a source format: a video-info block with the size, bit count, FourCC and
// frame time of the format.
CMediaType MediaTypeOfFormat(const video_source::VideoFormat &format);

} // namespace directshow

#endif // PLATFORM_DIRECTSHOW_CAMERA_FILTER_H_
