/*
 * Captures from a camera through the Media Foundation capture engine. InitDevice builds the engine
 * for one device and waits until it reports itself ready, StartCapture picks a device format and
 * attaches our own sink to the preview, and StopCapture ends the preview and drops the sink but
 * keeps the engine for another start. The engine reports through CaptureEngineCB, and
 * OnEngineEvent turns its events into flags and two wait events on which the control calls block.
 * ReleaseAll takes everything down, before a new InitDevice and in the destructor.
 */
#include "video/capture/video_capture_win32_mf.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/com/string_conversion.h"
#include "video/capture/mf_platform.h"
#include "video/capture/mf_video_type.h"

namespace webrtc {
namespace {

constexpr size_t kMaxIdBytes = 1024;

// Takes the pointer's address so that it can leave null behind: cleanup may then run over
// half-built state, or twice, without a second Release.
template <class T> void ReleaseAndClear(T **pointer) {
  if (*pointer != nullptr) {
    (*pointer)->Release();
    *pointer = nullptr;
  }
}

struct TypeValues {
  GUID subtype = GUID_NULL;
  UINT32 width = 0, height = 0;
  UINT32 fps = 0;
};

// Fails when subtype, frame size or frame rate cannot be read. The pixel aspect ratio has no say
// in the result.
HRESULT ReadType(IMFMediaType *type, TypeValues *values) {
  HRESULT hr = type->GetGUID(MF_MT_SUBTYPE, &values->subtype);
  if (SUCCEEDED(hr))
    hr = MFGetAttributeSize(type, MF_MT_FRAME_SIZE, &values->width, &values->height);
  UINT32 numerator = 0, denominator = 0;
  if (SUCCEEDED(hr))
    hr = MFGetAttributeRatio(type, MF_MT_FRAME_RATE, &numerator, &denominator);
  // Whole frames per second, cut down: 30000 / 1001 gives 29. A denominator of 0 counts as 1.
  if (SUCCEEDED(hr))
    values->fps = numerator / (denominator == 0 ? 1 : denominator);
  UINT32 aspect_x = 0, aspect_y = 0;
  MFGetAttributeRatio(type, MF_MT_PIXEL_ASPECT_RATIO, &aspect_x, &aspect_y); // not used
  return hr;
}

} // namespace

HRESULT VideoCaptureWin32MF::CaptureEngineCB::QueryInterface(const IID &iid, void **out) {
  if (out == nullptr)
    return E_POINTER;
  if (iid != IID_IUnknown && iid != IMFCaptureEngineOnEventCallback::kIid) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // By COM's rules a pointer handed out carries a reference of its own, which the caller releases.
  AddRef();
  *out = static_cast<IMFCaptureEngineOnEventCallback *>(this);
  return S_OK;
}

uint32_t VideoCaptureWin32MF::CaptureEngineCB::Release() {
  // The count is kept in a local because no member may be read after the delete.
  const uint32_t left = --references_;
  if (left == 0)
    delete this;
  return left;
}

HRESULT VideoCaptureWin32MF::CaptureEngineCB::OnEvent(IMFMediaEvent *event) {
  HRESULT status = S_OK;
  GUID type = GUID_NULL;
  event->GetStatus(&status);
  event->GetExtendedType(&type);
  module_->OnEngineEvent(type);
  return S_OK;
}

VideoCaptureWin32MF::VideoCaptureWin32MF() = default;

VideoCaptureWin32MF::~VideoCaptureWin32MF() { ReleaseAll(); }

// The order matters: the sink is shut down before its release, and the engine goes before the
// callback and the two wait events, because an engine event that is still running uses them.
void VideoCaptureWin32MF::ReleaseAll() {
  if (media_sink_ != nullptr)
    media_sink_->Shutdown();
  ReleaseAndClear(&media_sink_);
  // The engine stops its threads as it goes; its callback may still run until then.
  ReleaseAndClear(&engine_);
  ReleaseAndClear(&callback_);
  initialised_event_.reset();
  stopped_event_.reset();
}

void VideoCaptureWin32MF::OnEngineEvent(const GUID &type) {
  if (type == MF_CAPTURE_ENGINE_INITIALIZED) {
    // The flag is set before the event, because InitDevice reads it as soon as its wait ends.
    engine_initialised_ = true;
    initialised_event_->Set();
  } else if (type == MF_CAPTURE_ENGINE_ERROR) {
    // Ends the wait in InitDevice early, without setting the flag.
    initialised_event_->Set();
  } else if (type == MF_CAPTURE_ENGINE_PREVIEW_STARTED) {
    preview_running_ = true;
  } else if (type == MF_CAPTURE_ENGINE_PREVIEW_STOPPED) {
    preview_running_ = false;
    stopped_event_->Set();
  }
}

int32_t VideoCaptureWin32MF::InitDevice(const char *device_unique_id) {
  if (!MFPlatform::IsLoaded() || std::strlen(device_unique_id) > kMaxIdBytes)
    return -1;
  const std::wstring link = WideFromUtf8(device_unique_id);
  ReleaseAll();
  // Both events must exist before the engine is initialised, since OnEngineEvent uses them without
  // a null check.
  initialised_event_.reset(EventWrapper::Create());
  stopped_event_.reset(EventWrapper::Create());
  if (!initialised_event_ || !stopped_event_)
    return -1;
  if (MFPlatform::MFCreateAttributes == nullptr ||
      MFPlatform::MFCreateDeviceSourceActivate == nullptr)
    return -1;
  callback_ = new CaptureEngineCB(this);
  void *factory_pointer = nullptr;
  if (FAILED(media_foundation::CreateInstance(
          CLSID_MFCaptureEngineClassFactory, nullptr, CLSCTX_INPROC_SERVER,
          IMFCaptureEngineClassFactory::kIid, &factory_pointer)))
    return -1;
  auto *factory = static_cast<IMFCaptureEngineClassFactory *>(factory_pointer);
  void *engine_pointer = nullptr;
  HRESULT hr =
      factory->CreateInstance(CLSID_MFCaptureEngine, IMFCaptureEngine::kIid, &engine_pointer);
  // The factory serves this one call, so it is released before the result is looked at, whichever
  // way that went.
  factory->Release();
  if (FAILED(hr))
    return -1;
  engine_ = static_cast<IMFCaptureEngine *>(engine_pointer);

  IMFAttributes *device_attributes = nullptr;
  IMFAttributes *engine_attributes = nullptr;
  IMFActivate *device = nullptr;
  // From here hr carries the first failure down: later steps are skipped, and the releases at the
  // end run on every path.
  hr = MFPlatform::MFCreateAttributes(&device_attributes, 2);
  if (SUCCEEDED(hr))
    hr = device_attributes->SetString(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_SYMBOLIC_LINK,
                                      link.c_str());
  if (SUCCEEDED(hr))
    hr = device_attributes->SetGUID(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE,
                                    MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_GUID);
  if (SUCCEEDED(hr))
    hr = MFPlatform::MFCreateDeviceSourceActivate(device_attributes, &device);
  if (SUCCEEDED(hr))
    hr = MFPlatform::MFCreateAttributes(&engine_attributes, 1);
  // Keeps the engine to video, so that it does not open a microphone as well.
  if (SUCCEEDED(hr))
    hr = engine_attributes->SetUINT32(MF_CAPTURE_ENGINE_USE_VIDEO_DEVICE_ONLY, 1);
  if (SUCCEEDED(hr))
    hr = engine_->Initialize(callback_, engine_attributes, nullptr, device);
  // Initialize only starts the work; the outcome comes as an event. The wait also ends on an
  // engine error, so the flag is checked along with the signal.
  bool initialised = false;
  if (SUCCEEDED(hr))
    initialised = initialised_event_->Wait(kEngineWaitMs) == kEventSignaled && engine_initialised_;
  ReleaseAndClear(&device);
  ReleaseAndClear(&engine_attributes);
  ReleaseAndClear(&device_attributes);
  return initialised ? 0 : -1;
}

// Finds the camera format nearest to the request and overwrites requested with it. Distance is the
// difference in width plus that in height. The first pass settles on a size; the second may also
// move to a faster entry at the same distance. If chosen is not null it receives the media type
// with a reference that the caller must release.
HRESULT VideoCaptureWin32MF::ChooseDeviceFormat(IMFCaptureSource *source,
                                                VideoCaptureCapability &requested,
                                                IMFMediaType **chosen) {
  const double requested_aspect =
      requested.height != 0 ? static_cast<double>(requested.width) / requested.height : 0;
  int64_t best_distance = INT64_MAX;
  int64_t best_capped_area = 0;
  double best_aspect_gap = 1e300;
  UINT32 best_fps = 0;
  int chosen_index = -1;
  TypeValues chosen_values;
  for (int pass = 0; pass < 2; ++pass) {
    for (DWORD index = 0;; ++index) {
      IMFMediaType *type = nullptr;
      HRESULT hr = source->GetAvailableDeviceMediaType(
          MF_CAPTURE_ENGINE_PREFERRED_SOURCE_STREAM_FOR_VIDEO_PREVIEW, index, &type);
      // The list has no count; this code marks its end. Another failure ends the whole search.
      if (hr == MF_E_NO_MORE_TYPES)
        break;
      TypeValues values;
      if (SUCCEEDED(hr))
        hr = ReadType(type, &values);
      ReleaseAndClear(&type);
      if (FAILED(hr))
        return chosen_index < 0 ? E_UNEXPECTED : hr;
      const int64_t area = static_cast<int64_t>(values.width) * values.height;
      // Skips formats that cover less than the best one so far. Its area is capped to the request
      // so that an oversized pick does not shut out an exact one: asked for 640x480, a 1280x720
      // pick sets the floor to 307200, which 640x480 still meets.
      if (area < best_capped_area || values.fps < best_fps)
        continue;
      const int64_t distance = std::llabs(static_cast<int64_t>(values.width) - requested.width) +
                               std::llabs(static_cast<int64_t>(values.height) - requested.height);
      const double aspect =
          values.height != 0 ? static_cast<double>(values.width) / values.height : 0;
      const double aspect_gap = std::fabs(aspect - requested_aspect);
      const bool better = distance < best_distance && aspect_gap <= best_aspect_gap;
      // Example for 640x480 at 30: the first pass takes an entry of that size at 15 fps, and a
      // later one at 30 fps is no nearer. In the second pass the latter wins, being above 15 and
      // not above 30.
      const bool faster = pass == 1 && distance == best_distance && aspect_gap <= best_aspect_gap &&
                          values.fps > best_fps &&
                          static_cast<int32_t>(values.fps) <= requested.maxFPS;
      if (!better && !faster)
        continue;
      chosen_index = static_cast<int>(index);
      chosen_values = values;
      if (better) {
        best_distance = distance;
        best_capped_area = static_cast<int64_t>(std::min<int64_t>(values.width, requested.width)) *
                           std::min<int64_t>(values.height, requested.height);
        best_aspect_gap = aspect_gap;
      }
      best_fps = std::max(best_fps, values.fps);
      // The first pass asks for no more than half the wanted rate, 15 for a request of 30, so that
      // a fast entry of the wrong size does not hide a slower one that fits better.
      if (pass == 0)
        best_fps =
            std::min<UINT32>(best_fps, static_cast<UINT32>(std::max(0, requested.maxFPS / 2)));
    }
  }
  if (chosen_index < 0)
    return E_UNEXPECTED;
  // The search released every type it looked at, so the winner is fetched again by index, with
  // entry 0 as the fallback.
  IMFMediaType *type = nullptr;
  if (FAILED(source->GetAvailableDeviceMediaType(
          MF_CAPTURE_ENGINE_PREFERRED_SOURCE_STREAM_FOR_VIDEO_PREVIEW,
          static_cast<DWORD>(chosen_index), &type)) &&
      FAILED(source->GetAvailableDeviceMediaType(
          MF_CAPTURE_ENGINE_PREFERRED_SOURCE_STREAM_FOR_VIDEO_PREVIEW, 0, &type)))
    return E_UNEXPECTED;
  TypeValues values;
  ReadType(type, &values);
  requested.width = static_cast<int32_t>(values.width);
  requested.height = static_cast<int32_t>(values.height);
  // The subtype's GUID travels in the reserved bytes, from which StartCapture copies it back to
  // build the media type.
  std::memcpy(requested.reserved, &values.subtype, sizeof(GUID));
  requested.rawType = RawTypeOfSubtype(values.subtype);
  // The rate is held within 10..30: a 60 fps format is entered as 30, a 5 fps one as 10.
  requested.maxFPS = static_cast<int32_t>(std::min<UINT32>(30, std::max<UINT32>(10, values.fps)));
  if (chosen != nullptr)
    *chosen = type;
  else
    type->Release();
  return S_OK;
}

int32_t VideoCaptureWin32MF::StartCapture(const VideoCaptureCapability &capability) {
  control_thread_.Check(__func__);
  requested_capability_ = capability;
  if (engine_ == nullptr)
    return -1;
  IMFCaptureSource *source = nullptr;
  if (FAILED(engine_->GetSource(&source)))
    return -1;
  HRESULT hr = ChooseDeviceFormat(source, requested_capability_, nullptr);
  if (SUCCEEDED(hr) && media_sink_ != nullptr) {
    media_sink_->SetCapability(requested_capability_);
    hr = engine_->StartPreview();
    // This branch returns early and so has to release the source itself.
    source->Release();
    return SUCCEEDED(hr) ? 0 : -1;
  }
  IMFCaptureSink *sink = nullptr;
  IMFCapturePreviewSink *preview = nullptr;
  IMFMediaType *type = nullptr;
  if (SUCCEEDED(hr))
    hr = engine_->GetSink(MF_CAPTURE_ENGINE_SINK_TYPE_PREVIEW, &sink);
  if (SUCCEEDED(hr)) {
    void *preview_pointer = nullptr;
    hr = sink->QueryInterface(IMFCapturePreviewSink::kIid, &preview_pointer);
    preview = static_cast<IMFCapturePreviewSink *>(preview_pointer);
  }
  if (SUCCEEDED(hr)) {
    media_sink_ = new MFMediaSink_t();
    hr = media_sink_->Init(this, requested_capability_);
  }
  if (SUCCEEDED(hr))
    hr = preview->SetCustomSink(media_sink_);
  if (SUCCEEDED(hr)) {
    GUID subtype;
    std::memcpy(&subtype, requested_capability_.reserved, sizeof(GUID));
    type = CreateVideoType(subtype, requested_capability_.width, requested_capability_.height,
                           requested_capability_.maxFPS);
    hr = type != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  // The same type goes to the camera and to the preview stream, so both ends agree on subtype,
  // size and rate.
  if (SUCCEEDED(hr))
    hr = source->SetCurrentDeviceMediaType(
        MF_CAPTURE_ENGINE_PREFERRED_SOURCE_STREAM_FOR_VIDEO_PREVIEW, type);
  DWORD stream = 0;
  if (SUCCEEDED(hr))
    hr = preview->AddStream(MF_CAPTURE_ENGINE_PREFERRED_SOURCE_STREAM_FOR_VIDEO_PREVIEW, type,
                            nullptr, &stream);
  if (SUCCEEDED(hr))
    hr = engine_->StartPreview();
  // Recorded only once the preview has started, so a failed start leaves the earlier value.
  if (SUCCEEDED(hr))
    capture_capability_ = requested_capability_;
  ReleaseAndClear(&type);
  ReleaseAndClear(&preview);
  ReleaseAndClear(&sink);
  source->Release();
  return SUCCEEDED(hr) ? 0 : -1;
}

int32_t VideoCaptureWin32MF::StopCapture() {
  control_thread_.Check(__func__);
  if (engine_ == nullptr)
    return 0;
  // Reset before StopPreview: a signal left from an earlier stop would end the wait at once, and a
  // reset after the call could wipe out the very signal awaited.
  stopped_event_->Reset();
  engine_->StopPreview();
  // The wait is bounded and its result is not used, so the sink is taken down even when the engine
  // does not answer in time.
  stopped_event_->Wait(kEngineWaitMs);
  // The sink and the engine's clock hold each other until the sink is shut down.
  if (media_sink_ != nullptr)
    media_sink_->Shutdown();
  // With the pointer null, the next StartCapture builds and attaches a new sink on the same
  // engine.
  ReleaseAndClear(&media_sink_);
  return 0;
}

} // namespace webrtc
