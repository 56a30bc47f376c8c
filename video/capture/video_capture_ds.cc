#include "video/capture/video_capture_ds.h"

#include <cstring>

namespace webrtc {
namespace {

constexpr char kSplitCamName[] = "SplitCam Video Filter";
constexpr REFERENCE_TIME kUnitsPerSecond = 10000000;

bool IsDVSubtype(const GUID &subtype) {
  return subtype == MEDIASUBTYPE_dvsl || subtype == MEDIASUBTYPE_dvsd ||
         subtype == MEDIASUBTYPE_dvhd;
}

HRESULT CreateFilter(const CLSID &clsid, IBaseFilter **filter) {
  void *object = nullptr;
  const HRESULT hr =
      directshow::CreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IBaseFilter::kIid, &object);
  *filter = SUCCEEDED(hr) ? static_cast<IBaseFilter *>(object) : nullptr;
  return hr;
}

} // namespace

VideoCaptureDS::VideoCaptureDS() : device_info_(kDeviceInfoId) {}

VideoCaptureDS::~VideoCaptureDS() {
  if (media_control_ != nullptr)
    media_control_->Stop();
  if (graph_builder_ != nullptr) {
    if (sink_filter_ != nullptr)
      graph_builder_->RemoveFilter(sink_filter_);
    if (capture_filter_ != nullptr)
      graph_builder_->RemoveFilter(capture_filter_);
    if (mjpeg_filter_ != nullptr)
      graph_builder_->RemoveFilter(mjpeg_filter_);
    if (dv_filter_ != nullptr)
      graph_builder_->RemoveFilter(dv_filter_);
  }
  SafeRelease(&input_send_pin_);
  if (!split_cam_)
    SafeRelease(&output_capture_pin_);
  ReleaseDecoder(&mjpeg_filter_, &input_mjpeg_pin_, &output_mjpeg_pin_);
  ReleaseDecoder(&dv_filter_, &input_dv_pin_, &output_dv_pin_);
  SafeRelease(&capture_filter_);
  if (sink_filter_ != nullptr)
    sink_filter_->Release();
  sink_filter_ = nullptr;
  SafeRelease(&media_control_);
  SafeRelease(&graph_builder_);
}

void VideoCaptureDS::ReleaseDecoder(IBaseFilter **filter, IPin **input, IPin **output) {
  SafeRelease(input);
  SafeRelease(output);
  SafeRelease(filter);
}

int32_t VideoCaptureDS::InitDevice(const char *device_unique_id) {
  if (device_info_.Init() != 0)
    return -1;
  split_cam_ = std::strcmp(device_unique_id, kSplitCamName) == 0;
  capture_filter_ = device_info_.GetDeviceFilter(device_unique_id);
  if (capture_filter_ == nullptr)
    return -1;
  void *object = nullptr;
  if (FAILED(directshow::CreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                        IGraphBuilder::kIid, &object)))
    return -1;
  graph_builder_ = static_cast<IGraphBuilder *>(object);
  if (FAILED(graph_builder_->QueryInterface(IMediaControl::kIid, &object)))
    return -1;
  media_control_ = static_cast<IMediaControl *>(object);
  if (FAILED(graph_builder_->AddFilter(capture_filter_, L"VideoCaptureFilter")))
    return -1;
  output_capture_pin_ = DeviceInfoWindows::GetOutputPin(capture_filter_, PIN_CATEGORY_CAPTURE);

  sink_filter_ = new CaptureSinkFilter(this);
  sink_filter_->AddRef();
  if (FAILED(graph_builder_->AddFilter(sink_filter_, L"SinkFilter")))
    return -1;
  input_send_pin_ = DeviceInfoWindows::GetInputPin(sink_filter_);
  if (input_send_pin_ == nullptr)
    return -1;

  if (FAILED(CreateFilter(CLSID_MjpegDec, &mjpeg_filter_)))
    return 0; // no decompressor: MJPEG formats cannot connect
  input_mjpeg_pin_ = DeviceInfoWindows::GetInputPin(mjpeg_filter_);
  output_mjpeg_pin_ = DeviceInfoWindows::GetOutputPin(mjpeg_filter_, GUID_NULL);
  graph_builder_->AddFilter(mjpeg_filter_, nullptr);
  return 0;
}

int32_t VideoCaptureDS::StartCapture(const VideoCaptureCapability &capability) {
  control_thread_.Check(__func__);
  DisconnectGraph();
  if (SetCameraOutput(capability) != 0)
    return -1;
  if (FAILED(media_control_->Run()))
    return -1;
  return 0;
}

int32_t VideoCaptureDS::StopCapture() {
  control_thread_.Check(__func__);
  if (media_control_ == nullptr)
    return -1;
  return media_control_->Pause();
}

int32_t VideoCaptureDS::SetCameraOutput(const VideoCaptureCapability &requested) {
  requested_capability_ = requested;
  VideoCaptureCapabilityWindows chosen;
  if (device_info_.ChooseCapability(device_unique_id().c_str(), requested, chosen,
                                    CaptureDeviceInfoImpl::kChooseByComparison) < 0)
    return -1;
  const int32_t rate = chosen.maxFPS < requested.maxFPS ? chosen.maxFPS : requested.maxFPS;
  if (output_capture_pin_ == nullptr)
    return -1;
  void *object = nullptr;
  if (FAILED(output_capture_pin_->QueryInterface(IAMStreamConfig::kIid, &object)))
    return -1;
  IAMStreamConfig *config = static_cast<IAMStreamConfig *>(object);
  int count = 0;
  int size = 0;
  HRESULT hr = config->GetNumberOfCapabilities(&count, &size);
  std::vector<BYTE> caps(static_cast<size_t>(size > 0 ? size : 1) +
                         sizeof(VIDEO_STREAM_CONFIG_CAPS));
  AM_MEDIA_TYPE *type = nullptr;
  bool dv_type = false;
  if (SUCCEEDED(hr))
    hr = config->GetStreamCaps(static_cast<int>(chosen.capabilityIndex), &type, caps.data());
  if (SUCCEEDED(hr) && type != nullptr) {
    if (rate > 0 && chosen.supportsFrameRateControl && type->pbFormat != nullptr &&
        type->cbFormat >= sizeof(VIDEOINFOHEADER) &&
        (type->formattype == FORMAT_VideoInfo || type->formattype == FORMAT_VideoInfo2))
      reinterpret_cast<VIDEOINFOHEADER *>(type->pbFormat)->AvgTimePerFrame = kUnitsPerSecond / rate;
    sink_filter_->SetRequestedCapability(chosen.width, chosen.height, rate);
    hr = config->SetFormat(type);
    dv_type = IsDVSubtype(type->subtype);
  }
  DeleteMediaType(type);
  config->Release();
  if (FAILED(hr))
    return -1;
  if (chosen.rawType == kRawMJPEG && mjpeg_filter_ != nullptr) {
    hr = graph_builder_->ConnectDirect(output_capture_pin_, input_mjpeg_pin_, nullptr);
    if (SUCCEEDED(hr))
      hr = graph_builder_->ConnectDirect(output_mjpeg_pin_, input_send_pin_, nullptr);
  } else if (dv_type) {
    hr = ConnectDVCamera();
  } else {
    hr = graph_builder_->ConnectDirect(output_capture_pin_, input_send_pin_, nullptr);
  }
  if (FAILED(hr))
    return -1;
  capture_capability_ = chosen;
  return 0;
}

HRESULT VideoCaptureDS::ConnectDVCamera() {
  if (dv_filter_ == nullptr) {
    HRESULT hr = CreateFilter(CLSID_DVVideoCodec, &dv_filter_);
    if (FAILED(hr))
      return hr;
    hr = graph_builder_->AddFilter(dv_filter_, L"VideoDecoderDV");
    if (FAILED(hr))
      return hr;
    input_dv_pin_ = DeviceInfoWindows::GetInputPin(dv_filter_);
    output_dv_pin_ = DeviceInfoWindows::GetOutputPin(dv_filter_, GUID_NULL);
    if (input_dv_pin_ == nullptr || output_dv_pin_ == nullptr)
      return E_FAIL;
  }
  HRESULT hr = graph_builder_->ConnectDirect(output_capture_pin_, input_dv_pin_, nullptr);
  if (FAILED(hr))
    return hr;
  return graph_builder_->ConnectDirect(output_dv_pin_, input_send_pin_, nullptr);
}

int32_t VideoCaptureDS::DisconnectGraph() {
  if (media_control_ == nullptr)
    return -1;
  HRESULT hr = media_control_->Stop();
  const HRESULT capture =
      output_capture_pin_ != nullptr ? graph_builder_->Disconnect(output_capture_pin_) : E_POINTER;
  const HRESULT sink = graph_builder_->Disconnect(input_send_pin_);
  if (input_mjpeg_pin_ != nullptr)
    graph_builder_->Disconnect(input_mjpeg_pin_);
  if (output_mjpeg_pin_ != nullptr)
    graph_builder_->Disconnect(output_mjpeg_pin_);
  if (input_dv_pin_ != nullptr)
    graph_builder_->Disconnect(input_dv_pin_);
  if (output_dv_pin_ != nullptr)
    graph_builder_->Disconnect(output_dv_pin_);
  return hr == S_OK && capture == S_OK && sink == S_OK ? 0 : -1;
}

} // namespace webrtc
