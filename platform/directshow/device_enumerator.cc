#include "platform/directshow/device_enumerator.h"

#include "platform/com/string_conversion.h"
#include "platform/directshow/camera_filter.h"

namespace directshow {
namespace {

class DevicePropertyBag : public ComObject<IPropertyBag> {
public:
  explicit DevicePropertyBag(const video_source::VideoDeviceEntry &entry) : entry_(entry) {}
  HRESULT Read(const wchar_t *name, VARIANT *value, void *) override {
    if (name == nullptr || value == nullptr)
      return E_POINTER;
    const std::wstring key(name);
    if (key == L"FriendlyName")
      value->bstrVal = WideFromUtf8(entry_.name);
    else if (key == L"DevicePath" && !entry_.path_hidden)
      value->bstrVal = WideFromUtf8(entry_.path);
    else
      return E_FAIL;
    value->vt = VT_BSTR_VALUE;
    return S_OK;
  }

private:
  video_source::VideoDeviceEntry entry_;
};

class DeviceMoniker : public ComObject<IMoniker> {
public:
  explicit DeviceMoniker(const video_source::VideoDeviceEntry &entry) : entry_(entry) {}
  HRESULT BindToStorage(void *, IMoniker *, const IID &iid, void **out) override {
    if (out == nullptr)
      return E_POINTER;
    *out = nullptr;
    if (iid != IPropertyBag::kIid)
      return E_NOINTERFACE;
    *out = static_cast<IPropertyBag *>(new DevicePropertyBag(entry_));
    return S_OK;
  }
  HRESULT BindToObject(void *, IMoniker *, const IID &iid, void **out) override {
    if (out == nullptr)
      return E_POINTER;
    *out = nullptr;
    CameraFilter *filter = new CameraFilter(entry_);
    filter->AddRef();
    const HRESULT hr = filter->QueryInterface(iid, out);
    filter->Release();
    return hr;
  }

private:
  video_source::VideoDeviceEntry entry_;
};

class MonikerEnumerator : public ComObject<IEnumMoniker> {
public:
  explicit MonikerEnumerator(std::vector<video_source::VideoDeviceEntry> devices)
      : devices_(std::move(devices)) {}
  HRESULT Next(ULONG count, IMoniker **monikers, ULONG *fetched) override {
    if (monikers == nullptr)
      return E_POINTER;
    ULONG given = 0;
    while (given < count && position_ < devices_.size())
      monikers[given++] = new DeviceMoniker(devices_[position_++]);
    if (fetched != nullptr)
      *fetched = given;
    return given == count ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    position_ = 0;
    return S_OK;
  }

private:
  std::vector<video_source::VideoDeviceEntry> devices_;
  size_t position_ = 0;
};

} // namespace

HRESULT DeviceEnumerator::CreateClassEnumerator(const CLSID &category, IEnumMoniker **out, DWORD) {
  if (out == nullptr)
    return E_POINTER;
  *out = nullptr;
  if (category != CLSID_VideoInputDeviceCategory)
    return S_FALSE;
  std::vector<video_source::VideoDeviceEntry> devices = video_source::ListVideoDevices();
  if (devices.empty())
    return S_FALSE;
  *out = new MonikerEnumerator(std::move(devices));
  return S_OK;
}

} // namespace directshow
