#include "platform/directshow/camera_filter.h"

#include <cstdlib>
#include <cstring>

namespace directshow {
namespace {

constexpr CLSID kCameraFilterClass = {
    0x5a0c3e58, 0x6f3c, 0x4c1e, {0x9d, 0x53, 0x1f, 0x6e, 0x27, 0x0b, 0x41, 0x10}};
constexpr REFERENCE_TIME kUnitsPerSecond = 10000000;

struct SubtypeOfFormat {
  video_source::PixelFormat format;
  GUID subtype;
  DWORD compression;
  uint16_t bits;
};
const SubtypeOfFormat kSubtypes[] = {
    {video_source::PixelFormat::kI420, MEDIASUBTYPE_I420, MakeFourCC('I', '4', '2', '0'), 12},
    {video_source::PixelFormat::kYUY2, MEDIASUBTYPE_YUY2, MakeFourCC('Y', 'U', 'Y', '2'), 16},
    {video_source::PixelFormat::kUYVY, MEDIASUBTYPE_UYVY, MakeFourCC('U', 'Y', 'V', 'Y'), 16},
    {video_source::PixelFormat::kNV12, MEDIASUBTYPE_NV12, MakeFourCC('N', 'V', '1', '2'), 12},
    {video_source::PixelFormat::kRGB24, MEDIASUBTYPE_RGB24, BI_RGB, 24},
    {video_source::PixelFormat::kMJPEG, MEDIASUBTYPE_MJPG, MakeFourCC('M', 'J', 'P', 'G'), 24},
};

const SubtypeOfFormat &SubtypeOf(video_source::PixelFormat format) {
  for (const SubtypeOfFormat &entry : kSubtypes)
    if (entry.format == format)
      return entry;
  return kSubtypes[0];
}

const BITMAPINFOHEADER *BitmapOf(const AM_MEDIA_TYPE &type) {
  if (type.formattype == FORMAT_VideoInfo && type.cbFormat >= sizeof(VIDEOINFOHEADER))
    return &reinterpret_cast<const VIDEOINFOHEADER *>(type.pbFormat)->bmiHeader;
  if (type.formattype == FORMAT_VideoInfo2 && type.cbFormat >= sizeof(VIDEOINFOHEADER2))
    return &reinterpret_cast<const VIDEOINFOHEADER2 *>(type.pbFormat)->bmiHeader;
  return nullptr;
}

// The source format a media type names, or -1.
int FormatIndexOf(const std::vector<video_source::VideoFormat> &formats,
                  const AM_MEDIA_TYPE &type) {
  const BITMAPINFOHEADER *bitmap = BitmapOf(type);
  if (type.majortype != MEDIATYPE_Video || bitmap == nullptr)
    return -1;
  for (size_t i = 0; i < formats.size(); ++i)
    if (SubtypeOf(formats[i].pixel_format).subtype == type.subtype &&
        formats[i].width == bitmap->biWidth && formats[i].height == std::abs(bitmap->biHeight))
      return static_cast<int>(i);
  return -1;
}

// A media sample over a picture that lives only during the delivery.
class PictureSample : public IMediaSample {
public:
  explicit PictureSample(const video_source::VideoSample &picture) : picture_(picture) {}
  HRESULT QueryInterface(const IID &iid, void **out) override {
    if (iid != IMediaSample::kIid && iid != IID_IUnknown)
      return E_NOINTERFACE;
    *out = this;
    return S_OK;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT GetPointer(BYTE **buffer) override {
    if (buffer == nullptr)
      return E_POINTER;
    *buffer = const_cast<BYTE *>(picture_.data);
    return S_OK;
  }
  LONG GetSize() override { return static_cast<LONG>(picture_.size); }
  LONG GetActualDataLength() override { return static_cast<LONG>(picture_.size); }

private:
  const video_source::VideoSample &picture_;
};

} // namespace

CMediaType MediaTypeOfFormat(const video_source::VideoFormat &format) {
  const SubtypeOfFormat &subtype = SubtypeOf(format.pixel_format);
  CMediaType type;
  type.SetType(&MEDIATYPE_Video);
  type.SetSubtype(&subtype.subtype);
  type.SetFormatType(&FORMAT_VideoInfo);
  const size_t bytes =
      format.pixel_format == video_source::PixelFormat::kMJPEG
          ? static_cast<size_t>(format.width) * format.height * 3
          : video_source::PictureBytes(format.pixel_format, format.width, format.height);
  type.SetSampleSize(static_cast<ULONG>(bytes));
  type.SetTemporalCompression(format.pixel_format == video_source::PixelFormat::kMJPEG);
  auto *info = reinterpret_cast<VIDEOINFOHEADER *>(type.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
  if (info == nullptr)
    return type;
  info->AvgTimePerFrame = format.fps > 0 ? kUnitsPerSecond / format.fps : 0;
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = format.width;
  info->bmiHeader.biHeight = format.height;
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = subtype.bits;
  info->bmiHeader.biCompression = subtype.compression;
  info->bmiHeader.biSizeImage = static_cast<DWORD>(bytes);
  return type;
}

CameraOutputPin::CameraOutputPin(CameraFilter *filter, CCritSec *lock)
    : CBasePin(L"Capture", filter, lock, PINDIR_OUTPUT), camera_(filter) {}

HRESULT CameraOutputPin::QueryInterface(const IID &iid, void **out) {
  if (out == nullptr)
    return E_POINTER;
  if (iid == IAMStreamConfig::kIid) {
    AddRef();
    *out = static_cast<IAMStreamConfig *>(this);
    return S_OK;
  }
  if (iid == IKsPropertySet::kIid) {
    AddRef();
    *out = static_cast<IKsPropertySet *>(this);
    return S_OK;
  }
  return CBasePin::QueryInterface(iid, out);
}

HRESULT CameraOutputPin::CheckMediaType(const CMediaType *type) {
  const int index = FormatIndexOf(camera_->formats(), *type);
  if (index < 0 || (chosen_ >= 0 && index != chosen_))
    return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

HRESULT CameraOutputPin::GetMediaType(int position, CMediaType *type) {
  if (position < 0)
    return E_INVALIDARG;
  if (position > 0 || camera_->formats().empty())
    return VFW_S_NO_MORE_ITEMS;
  *type = chosen_ >= 0 ? chosen_type_ : MediaTypeOfFormat(camera_->formats()[0]);
  return S_OK;
}

HRESULT CameraOutputPin::CompleteConnect(IPin *receiver) {
  void *memory_pin = nullptr;
  if (FAILED(receiver->QueryInterface(IMemInputPin::kIid, &memory_pin)))
    return E_NOINTERFACE;
  receiver_ = static_cast<IMemInputPin *>(memory_pin);
  // The connection pins the whole type, frame time included.
  chosen_ = FormatIndexOf(camera_->formats(), m_mt);
  chosen_type_ = m_mt;
  return S_OK;
}

HRESULT CameraOutputPin::BreakConnect() {
  if (receiver_ != nullptr)
    receiver_->Release();
  receiver_ = nullptr;
  return S_OK;
}

HRESULT CameraOutputPin::SetFormat(AM_MEDIA_TYPE *type) {
  CAutoLock hold(m_pLock);
  if (type == nullptr)
    return E_POINTER;
  if (IsConnected())
    return VFW_E_ALREADY_CONNECTED;
  const int index = FormatIndexOf(camera_->formats(), *type);
  if (index < 0)
    return VFW_E_TYPE_NOT_ACCEPTED;
  chosen_ = index;
  chosen_type_ = *type;
  return S_OK;
}

HRESULT CameraOutputPin::GetFormat(AM_MEDIA_TYPE **type) {
  CAutoLock hold(m_pLock);
  if (type == nullptr)
    return E_POINTER;
  CMediaType current;
  if (GetMediaType(0, &current) != S_OK)
    return VFW_E_NOT_CONNECTED;
  *type = CreateMediaType(&current);
  return *type != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT CameraOutputPin::GetNumberOfCapabilities(int *count, int *size) {
  if (count == nullptr || size == nullptr)
    return E_POINTER;
  *count = static_cast<int>(camera_->formats().size());
  *size = sizeof(VIDEO_STREAM_CONFIG_CAPS);
  return S_OK;
}

HRESULT CameraOutputPin::GetStreamCaps(int index, AM_MEDIA_TYPE **type, BYTE *caps) {
  if (type == nullptr || caps == nullptr)
    return E_POINTER;
  if (index < 0 || static_cast<size_t>(index) >= camera_->formats().size())
    return S_FALSE;
  const video_source::VideoFormat &format = camera_->formats()[static_cast<size_t>(index)];
  const CMediaType media_type = MediaTypeOfFormat(format);
  *type = CreateMediaType(&media_type);
  if (*type == nullptr)
    return E_OUTOFMEMORY;
  VIDEO_STREAM_CONFIG_CAPS config{};
  config.guid = FORMAT_VideoInfo;
  config.InputSize = config.MinOutputSize = config.MaxOutputSize = {format.width, format.height};
  config.MinFrameInterval = config.MaxFrameInterval =
      format.fps > 0 ? kUnitsPerSecond / format.fps : 0;
  if (!format.rates.empty())
    config.MaxFrameInterval = kUnitsPerSecond / format.rates.back();
  std::memcpy(caps, &config, sizeof(config));
  return S_OK;
}

HRESULT CameraOutputPin::Get(const GUID &set, DWORD id, void *, DWORD, void *data, DWORD data_bytes,
                             DWORD *returned) {
  if (set != AMPROPSETID_Pin || id != AMPROPERTY_PIN_CATEGORY)
    return E_NOTIMPL;
  if (data == nullptr || data_bytes < sizeof(GUID))
    return E_POINTER;
  std::memcpy(data, &PIN_CATEGORY_CAPTURE, sizeof(GUID));
  if (returned != nullptr)
    *returned = sizeof(GUID);
  return S_OK;
}

video_source::VideoFormat CameraOutputPin::ConnectedFormat() const {
  video_source::VideoFormat format = camera_->formats()[static_cast<size_t>(chosen_)];
  if (chosen_type_.formattype == FORMAT_VideoInfo &&
      chosen_type_.cbFormat >= sizeof(VIDEOINFOHEADER)) {
    const REFERENCE_TIME frame_time =
        reinterpret_cast<const VIDEOINFOHEADER *>(chosen_type_.pbFormat)->AvgTimePerFrame;
    if (frame_time > 0) {
      const int fps = static_cast<int>((kUnitsPerSecond + frame_time / 2) / frame_time);
      format.fps = fps < format.fps ? (fps > 0 ? fps : 1) : format.fps;
    }
  }
  return format;
}

void CameraOutputPin::Deliver(const video_source::VideoSample &picture) {
  if (receiver_ == nullptr || camera_->silent())
    return;
  PictureSample sample(picture);
  receiver_->Receive(&sample);
}

CameraFilter::CameraFilter(const video_source::VideoDeviceEntry &entry)
    : CBaseFilter(L"Camera", &lock_, kCameraFilterClass), entry_(entry),
      source_(video_source::OpenVideoSource(entry)), formats_(source_->Formats()),
      pin_(this, &lock_) {}

CameraFilter::~CameraFilter() { StopStreaming(); }

HRESULT CameraFilter::QueryInterface(const IID &iid, void **out) {
  if (out != nullptr && iid == IAMVideoControl::kIid) {
    AddRef();
    *out = static_cast<IAMVideoControl *>(this);
    return S_OK;
  }
  return CBaseFilter::QueryInterface(iid, out);
}

void CameraFilter::StopStreaming() {
  if (streaming_)
    source_->Stop();
  streaming_ = false;
}

HRESULT CameraFilter::Stop() {
  CAutoLock hold(&lock_);
  StopStreaming();
  return CBaseFilter::Stop();
}

HRESULT CameraFilter::Pause() {
  CAutoLock hold(&lock_);
  StopStreaming();
  return CBaseFilter::Pause();
}

HRESULT CameraFilter::Run(REFERENCE_TIME start) {
  CAutoLock hold(&lock_);
  HRESULT hr = CBaseFilter::Run(start);
  if (FAILED(hr) || streaming_ || !pin_.IsConnected())
    return hr;
  std::string error;
  streaming_ = source_->Start(
      pin_.ConnectedFormat(),
      [this](const video_source::VideoSample &sample) { pin_.Deliver(sample); }, &error);
  // A camera that cannot start runs without pictures, as a broken device does.
  return S_OK;
}

HRESULT CameraFilter::GetFrameRateList(IPin *, LONG index, SIZE dimensions, LONG *count,
                                       LONGLONG **durations) {
  if (count == nullptr || durations == nullptr)
    return E_POINTER;
  if (index < 0 || static_cast<size_t>(index) >= formats_.size())
    return E_INVALIDARG;
  const video_source::VideoFormat &format = formats_[static_cast<size_t>(index)];
  if (format.width != dimensions.cx || format.height != dimensions.cy)
    return E_INVALIDARG;
  *count = static_cast<LONG>(format.rates.size());
  *durations = nullptr;
  if (format.rates.empty())
    return S_OK;
  *durations = static_cast<LONGLONG *>(CoTaskMemAlloc(sizeof(LONGLONG) * format.rates.size()));
  if (*durations == nullptr)
    return E_OUTOFMEMORY;
  for (size_t i = 0; i < format.rates.size(); ++i)
    (*durations)[i] = kUnitsPerSecond / format.rates[i];
  return S_OK;
}

} // namespace directshow
