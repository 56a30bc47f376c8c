#include "video/capture/device_info_windows.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <strings.h>

#include "platform/com/string_conversion.h"

namespace webrtc {
namespace {

constexpr size_t kMaxIdBytes = 1024;
constexpr size_t kLookupTextBytes = 256;
constexpr REFERENCE_TIME kUnitsPerSecond = 10000000;

std::mutex &RulesLock() {
  static std::mutex lock;
  return lock;
}
DeviceInfoWindows::NameRules &Rules() {
  static DeviceInfoWindows::NameRules rules;
  return rules;
}

DeviceInfoWindows::NameRules CurrentRules() {
  std::lock_guard<std::mutex> hold(RulesLock());
  return Rules();
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool ReadProperty(IPropertyBag *bag, const wchar_t *name, std::wstring *value) {
  VARIANT variant;
  VariantInit(&variant);
  const HRESULT hr = bag->Read(name, &variant, nullptr);
  if (SUCCEEDED(hr))
    *value = variant.bstrVal;
  VariantClear(&variant);
  return SUCCEEDED(hr);
}

// UTF-8 into a buffer of `size` bytes, terminator included; false when it does not fit.
bool ToUtf8(const std::wstring &text, char *out, uint32_t size) {
  return WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out, static_cast<int>(size), nullptr,
                             nullptr) != 0;
}

int32_t RawTypeOfSubtype(const GUID &subtype) {
  struct Mapping {
    GUID subtype;
    int32_t raw_type;
  };
  static const Mapping kMappings[] = {
      {MEDIASUBTYPE_I420, kRawI420},     {MEDIASUBTYPE_IYUV, kRawIYUV},
      {MEDIASUBTYPE_RGB24, kRawRGB24},   {MEDIASUBTYPE_YUY2, kRawYUY2},
      {MEDIASUBTYPE_RGB565, kRawRGB565}, {MEDIASUBTYPE_MJPG, kRawMJPEG},
      {MEDIASUBTYPE_dvsl, kRawYUY2},     {MEDIASUBTYPE_dvsd, kRawYUY2},
      {MEDIASUBTYPE_dvhd, kRawYUY2},     {MEDIASUBTYPE_UYVY, kRawUYVY},
      {MEDIASUBTYPE_HDYC, kRawUYVY},
  };
  for (const Mapping &mapping : kMappings)
    if (mapping.subtype == subtype)
      return mapping.raw_type;
  return -1;
}

// The filter's first pin `wanted(pin)` takes, with the reference the enumeration gave; null when
// none is.
template <typename Wanted> IPin *FirstPin(IBaseFilter *filter, Wanted wanted) {
  IEnumPins *pins = nullptr;
  if (filter == nullptr || FAILED(filter->EnumPins(&pins)))
    return nullptr;
  pins->Reset();
  IPin *pin = nullptr;
  while (pins->Next(1, &pin, nullptr) == S_OK) {
    if (wanted(pin)) {
      pins->Release();
      return pin;
    }
    pin->Release();
  }
  pins->Release();
  return nullptr;
}

} // namespace

void DeviceInfoWindows::SetNameRules(const NameRules &rules) {
  std::lock_guard<std::mutex> hold(RulesLock());
  Rules() = rules;
}

DeviceInfoWindows::DeviceInfoWindows(int32_t id) : CaptureDeviceInfoImpl(id) {
  com_initialised_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
}

DeviceInfoWindows::~DeviceInfoWindows() {
  SafeRelease(&enumerator_);
  if (com_initialised_)
    CoUninitialize();
}

int32_t DeviceInfoWindows::Init() {
  void *enumerator = nullptr;
  if (FAILED(directshow::CreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                        ICreateDevEnum::kIid, &enumerator)))
    return -1;
  enumerator_ = static_cast<ICreateDevEnum *>(enumerator);
  return 0;
}

uint32_t DeviceInfoWindows::DeviceCount() {
  ReadLockScoped hold(lock());
  const int32_t count = WalkDevices(0, nullptr, 0, nullptr, 0);
  return count > 0 ? static_cast<uint32_t>(count) : 0;
}

int32_t DeviceInfoWindows::GetDeviceName(uint32_t index, char *name, uint32_t name_size,
                                         char *unique_id, uint32_t unique_id_size) {
  ReadLockScoped hold(lock());
  const int32_t count = WalkDevices(index, name, name_size, unique_id, unique_id_size);
  return count >= 0 && index < static_cast<uint32_t>(count) ? 0 : -1;
}

int32_t DeviceInfoWindows::WalkDevices(uint32_t index, char *name, uint32_t name_size,
                                       char *unique_id, uint32_t unique_id_size) {
  if (enumerator_ == nullptr)
    return 0;
  IEnumMoniker *monikers = nullptr;
  if (enumerator_->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0) != S_OK)
    return 0;
  const NameRules rules = CurrentRules();
  monikers->Reset();
  int32_t visible = 0;
  bool failed = false;
  IMoniker *moniker = nullptr;
  while (monikers->Next(1, &moniker, nullptr) == S_OK) {
    void *bag_pointer = nullptr;
    const HRESULT bound =
        moniker->BindToStorage(nullptr, nullptr, IPropertyBag::kIid, &bag_pointer);
    moniker->Release();
    if (bound != S_OK) {
      if (bag_pointer != nullptr)
        static_cast<IPropertyBag *>(bag_pointer)->Release();
      continue;
    }
    IPropertyBag *bag = static_cast<IPropertyBag *>(bag_pointer);
    std::wstring display_name;
    if (!ReadProperty(bag, L"Description", &display_name) &&
        !ReadProperty(bag, L"FriendlyName", &display_name)) {
      bag->Release();
      continue;
    }
    const std::string utf8_name = Utf8FromWide(display_name);
    const bool hidden = utf8_name.find("(VFW)") != std::string::npos ||
                        (!rules.hidden_adapter.empty() &&
                         strncasecmp(utf8_name.c_str(), rules.hidden_adapter.c_str(),
                                     rules.hidden_adapter.size()) == 0);
    if (hidden) {
      bag->Release();
      continue;
    }
    if (static_cast<uint32_t>(visible) == index && !failed) {
      std::string converted;
      if (name_size != 0) {
        if (!ToUtf8(display_name, name, name_size))
          failed = true;
        else
          converted = name;
      }
      if (!failed && unique_id_size != 0) {
        std::wstring path;
        if (!ReadProperty(bag, L"DevicePath", &path)) {
          const size_t bytes = std::min<size_t>(converted.size(), unique_id_size - 1);
          std::memcpy(unique_id, converted.data(), bytes);
          unique_id[bytes] = '\0';
        } else if (!ToUtf8(path, unique_id, unique_id_size)) {
          failed = true;
        }
      }
    }
    ++visible;
    bag->Release();
  }
  monikers->Release();
  return failed ? -1 : visible;
}

IBaseFilter *DeviceInfoWindows::GetDeviceFilter(const char *unique_id) {
  const size_t id_length = unique_id != nullptr ? std::strlen(unique_id) : 0;
  if (id_length == 0 || id_length > kMaxIdBytes || enumerator_ == nullptr)
    return nullptr;
  IEnumMoniker *monikers = nullptr;
  if (enumerator_->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0) != S_OK)
    return nullptr;
  monikers->Reset();
  IBaseFilter *filter = nullptr;
  IMoniker *moniker = nullptr;
  while (filter == nullptr && monikers->Next(1, &moniker, nullptr) == S_OK) {
    void *bag_pointer = nullptr;
    if (SUCCEEDED(moniker->BindToStorage(nullptr, nullptr, IPropertyBag::kIid, &bag_pointer))) {
      IPropertyBag *bag = static_cast<IPropertyBag *>(bag_pointer);
      std::wstring text;
      if (ReadProperty(bag, L"DevicePath", &text) || ReadProperty(bag, L"Description", &text) ||
          ReadProperty(bag, L"FriendlyName", &text)) {
        char converted[kLookupTextBytes] = {};
        if (ToUtf8(text, converted, sizeof(converted)) &&
            std::strncmp(converted, unique_id, id_length) == 0) {
          void *bound = nullptr;
          if (SUCCEEDED(moniker->BindToObject(nullptr, nullptr, IBaseFilter::kIid, &bound)))
            filter = static_cast<IBaseFilter *>(bound);
        }
      }
      bag->Release();
    }
    moniker->Release();
  }
  monikers->Release();
  return filter;
}

IPin *DeviceInfoWindows::GetInputPin(IBaseFilter *filter) {
  return FirstPin(filter, [](IPin *pin) {
    PIN_DIRECTION direction;
    IPin *peer = nullptr;
    pin->QueryDirection(&direction);
    const bool wanted = direction == PINDIR_INPUT && FAILED(pin->ConnectedTo(&peer));
    if (peer != nullptr)
      peer->Release();
    return wanted;
  });
}

IPin *DeviceInfoWindows::GetOutputPin(IBaseFilter *filter, const GUID &category) {
  return FirstPin(filter, [&category](IPin *pin) {
    PIN_DIRECTION direction;
    pin->QueryDirection(&direction);
    if (direction != PINDIR_OUTPUT)
      return false;
    if (category == GUID_NULL)
      return true;
    void *properties = nullptr;
    if (FAILED(pin->QueryInterface(IKsPropertySet::kIid, &properties)))
      return false;
    GUID pin_category = GUID_NULL;
    DWORD returned = 0;
    IKsPropertySet *set = static_cast<IKsPropertySet *>(properties);
    const bool wanted = SUCCEEDED(set->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0,
                                           &pin_category, sizeof(pin_category), &returned)) &&
                        returned == sizeof(GUID) && pin_category == category;
    set->Release();
    return wanted;
  });
}

int32_t DeviceInfoWindows::ReadDeviceCapabilities(const char *unique_id, CapabilityList *list) {
  if (std::strlen(unique_id) > kMaxIdBytes)
    return -1;
  IBaseFilter *filter = GetDeviceFilter(unique_id);
  if (filter == nullptr)
    return -1;
  IPin *pin = GetOutputPin(filter, GUID_NULL);
  if (pin == nullptr) {
    filter->Release();
    return -1;
  }
  void *config_pointer = nullptr;
  if (FAILED(pin->QueryInterface(IAMStreamConfig::kIid, &config_pointer))) {
    pin->Release();
    filter->Release();
    return -1;
  }
  IAMStreamConfig *config = static_cast<IAMStreamConfig *>(config_pointer);
  IAMVideoControl *video_control = nullptr;
  const NameRules rules = CurrentRules();
  if (rules.rate_lists_unread.empty() ||
      Lower(unique_id).find(Lower(rules.rate_lists_unread)) == std::string::npos) {
    void *control = nullptr;
    if (SUCCEEDED(filter->QueryInterface(IAMVideoControl::kIid, &control)))
      video_control = static_cast<IAMVideoControl *>(control);
  }
  bool rate_lists_usable = video_control != nullptr;
  int32_t result = 0;
  int count = 0;
  int size = 0;
  if (FAILED(config->GetNumberOfCapabilities(&count, &size)) ||
      size > static_cast<int>(sizeof(VIDEO_STREAM_CONFIG_CAPS)) * 4) {
    result = -1;
  }
  std::vector<BYTE> caps(static_cast<size_t>(size > 0 ? size : 1));
  // First pass: which format block the device prefers.
  bool has_info = false, has_info2 = false, interlaced = false;
  for (int i = 0; result == 0 && i < count; ++i) {
    AM_MEDIA_TYPE *type = nullptr;
    if (config->GetStreamCaps(i, &type, caps.data()) != S_OK || type == nullptr)
      continue;
    if (type->majortype == MEDIATYPE_Video) {
      if (type->formattype == FORMAT_VideoInfo2) {
        has_info2 = true;
        if (type->cbFormat >= sizeof(VIDEOINFOHEADER2) &&
            (reinterpret_cast<VIDEOINFOHEADER2 *>(type->pbFormat)->dwInterlaceFlags &
             AMINTERLACE_IsInterlaced))
          interlaced = true;
      } else if (type->formattype == FORMAT_VideoInfo) {
        has_info = true;
      }
    }
    DeleteMediaType(type);
  }
  const GUID preferred =
      has_info2 && (!has_info || interlaced) ? FORMAT_VideoInfo2 : FORMAT_VideoInfo;
  for (int i = 0; result == 0 && i < count; ++i) {
    AM_MEDIA_TYPE *type = nullptr;
    if (config->GetStreamCaps(i, &type, caps.data()) != S_OK || type == nullptr) {
      result = -1;
      break;
    }
    const bool usable_block =
        type->formattype == preferred &&
        type->cbFormat >=
            (preferred == FORMAT_VideoInfo ? sizeof(VIDEOINFOHEADER) : sizeof(VIDEOINFOHEADER2)) &&
        type->pbFormat != nullptr;
    if (type->majortype != MEDIATYPE_Video || !usable_block) {
      DeleteMediaType(type);
      continue;
    }
    auto capability = std::make_unique<VideoCaptureCapabilityWindows>();
    capability->capabilityIndex = static_cast<uint32_t>(i);
    REFERENCE_TIME average_frame_time = 0;
    if (preferred == FORMAT_VideoInfo) {
      const auto *info = reinterpret_cast<VIDEOINFOHEADER *>(type->pbFormat);
      capability->width = info->bmiHeader.biWidth;
      capability->height = info->bmiHeader.biHeight;
      average_frame_time = info->AvgTimePerFrame;
    } else {
      const auto *info = reinterpret_cast<VIDEOINFOHEADER2 *>(type->pbFormat);
      capability->width = info->bmiHeader.biWidth;
      capability->height = info->bmiHeader.biHeight;
      average_frame_time = info->AvgTimePerFrame;
      if (info->dwInterlaceFlags & AMINTERLACE_IsInterlaced) {
        DeleteMediaType(type);
        continue;
      }
    }
    LONG rate_count = 0;
    LONGLONG *durations = nullptr;
    if (rate_lists_usable) {
      IPin *capture_pin = pin;
      rate_lists_usable = SUCCEEDED(video_control->GetFrameRateList(
          capture_pin, i, SIZE{capability->width, capability->height}, &rate_count, &durations));
    }
    if (rate_lists_usable && rate_count > 0 && durations != nullptr) {
      LONGLONG shortest = durations[0];
      for (LONG k = 1; k < rate_count; ++k)
        shortest = std::min(shortest, durations[k]);
      capability->maxFPS = shortest >= 1 ? static_cast<int32_t>(kUnitsPerSecond / shortest) : 0;
      capability->supportsFrameRateControl = true;
    } else {
      capability->maxFPS =
          average_frame_time > 0 ? static_cast<int32_t>(kUnitsPerSecond / average_frame_time) : 0;
    }
    if (durations != nullptr)
      CoTaskMemFree(durations);
    const int32_t raw_type = RawTypeOfSubtype(type->subtype);
    DeleteMediaType(type);
    if (raw_type < 0)
      continue;
    capability->rawType = raw_type;
    list->push_back(std::move(capability));
  }
  if (video_control != nullptr)
    video_control->Release();
  config->Release();
  pin->Release();
  filter->Release();
  return result;
}

int32_t DeviceInfoWindows::ShowSettingsDialog(const char *unique_id, const char *title, HWND parent,
                                              uint32_t x, uint32_t y) {
  ReadLockScoped hold(lock());
  IBaseFilter *filter = GetDeviceFilter(unique_id);
  if (filter == nullptr)
    return -1;
  void *pages_pointer = nullptr;
  if (FAILED(filter->QueryInterface(ISpecifyPropertyPages::kIid, &pages_pointer))) {
    filter->Release();
    return -1;
  }
  auto *pages = static_cast<ISpecifyPropertyPages *>(pages_pointer);
  CAUUID page_list{};
  if (FAILED(pages->GetPages(&page_list))) {
    pages->Release();
    filter->Release();
    return -1;
  }
  wchar_t caption[256] = {};
  MultiByteToWideChar(CP_UTF8, 0, title != nullptr ? title : "", -1, caption, 255);
  IUnknown *object = filter;
  OleCreatePropertyFrame(parent, x, y, caption, 1, &object, page_list.cElems, page_list.pElems,
                         GetUserDefaultLCID(), 0, nullptr);
  CoTaskMemFree(page_list.pElems);
  pages->Release();
  filter->Release();
  return 0;
}

} // namespace webrtc
