// The small part of the component object model the platform stand-ins need: result codes,
// GUIDs, the reference-counted interface base, property values and the per-thread
// initialisation calls.
// Plain types; reference counts are atomic, so any thread may add or drop references.
#ifndef PLATFORM_COM_COM_BASE_H_
#define PLATFORM_COM_COM_BASE_H_

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

using HRESULT = int32_t;
using REFERENCE_TIME = int64_t; // 100-ns units

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001);
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002);
constexpr HRESULT E_POINTER = HRESULT(0x80004003);
constexpr HRESULT E_FAIL = HRESULT(0x80004005);
constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000E);
constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057);
constexpr HRESULT E_NOTFOUND = HRESULT(0x80070490);

inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline bool FAILED(HRESULT hr) { return hr < 0; }

struct GUID {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
  bool operator==(const GUID &other) const { return std::memcmp(this, &other, sizeof *this) == 0; }
  bool operator!=(const GUID &other) const { return !(*this == other); }
};
using IID = GUID;
using CLSID = GUID;
constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

class IUnknown {
public:
  virtual HRESULT QueryInterface(const IID &iid, void **out) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

protected:
  virtual ~IUnknown() = default;
};
constexpr IID IID_IUnknown = {0x00000000, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Reference counting for a class with one interface; the object deletes itself at zero.
template <class Interface> class ComObject : public Interface {
public:
  HRESULT QueryInterface(const IID &iid, void **out) override {
    if (!out)
      return E_POINTER;
    if (iid != Interface::kIid && iid != IID_IUnknown) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    *out = static_cast<Interface *>(this);
    return S_OK;
  }
  uint32_t AddRef() override { return ++references_; }
  uint32_t Release() override {
    uint32_t left = --references_;
    if (left == 0)
      delete this;
    return left;
  }

private:
  std::atomic<uint32_t> references_{1};
};

// Property values: the types the sound layer reads and writes.
enum VARTYPE : uint16_t { VT_EMPTY = 0, VT_I4 = 3, VT_BOOL = 11, VT_LPWSTR = 31 };
struct PROPVARIANT {
  VARTYPE vt = VT_EMPTY;
  int32_t lVal = 0;
  int16_t boolVal = 0; // -1 true, 0 false
  std::wstring pwszVal;
};
inline void PropVariantInit(PROPVARIANT *value) { *value = PROPVARIANT(); }
inline void PropVariantClear(PROPVARIANT *value) { *value = PROPVARIANT(); }

struct PROPERTYKEY {
  GUID fmtid;
  uint32_t pid;
  bool operator==(const PROPERTYKEY &other) const {
    return fmtid == other.fmtid && pid == other.pid;
  }
};

constexpr uint32_t STGM_READ = 0;

class IPropertyStore : public IUnknown {
public:
  static constexpr IID kIid = {
      0x886d8eeb, 0x8cf2, 0x4446, {0x8d, 0x02, 0xcd, 0xba, 0x1d, 0xbd, 0xcf, 0x99}};
  virtual HRESULT GetValue(const PROPERTYKEY &key, PROPVARIANT *value) = 0;
  virtual HRESULT SetValue(const PROPERTYKEY &key, const PROPVARIANT &value) = 0;
};

constexpr uint32_t COINIT_MULTITHREADED = 0;
constexpr uint32_t CLSCTX_ALL = 0x17;
constexpr uint32_t CLSCTX_INPROC_SERVER = 0x1;
// Nothing to set up per thread here; the calls keep the pairing callers rely on.
inline HRESULT CoInitializeEx(void *, uint32_t) { return S_OK; }
inline void CoUninitialize() {}

// Drops a reference and clears the pointer.
template <class T> void SafeRelease(T **pointer) {
  if (*pointer) {
    (*pointer)->Release();
    *pointer = nullptr;
  }
}

#endif // PLATFORM_COM_COM_BASE_H_
