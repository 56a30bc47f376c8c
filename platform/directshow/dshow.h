// The DirectShow interfaces, records and ids the camera capture code calls, declared the way it
// calls them: the system device enumerator with its monikers and property bags, filters and
// pins, the filter graph with its media control, stream configuration, frame-rate lists, pin
// categories and media samples. Everything behind them runs over the video source layer.
#ifndef PLATFORM_DIRECTSHOW_DSHOW_H_
#define PLATFORM_DIRECTSHOW_DSHOW_H_

#include <cstdint>
#include <string>

#include "platform/com/com_base.h"
#include "platform/gdi/wingdi.h"
#include "platform/user32/user32.h"

using ULONG = uint32_t;
using LONGLONG = int64_t;

constexpr HRESULT VFW_S_NO_MORE_ITEMS = HRESULT(0x00040103);
constexpr HRESULT VFW_E_NOT_CONNECTED = HRESULT(0x80040209);
constexpr HRESULT VFW_E_ALREADY_CONNECTED = HRESULT(0x80040204);
constexpr HRESULT VFW_E_TYPE_NOT_ACCEPTED = HRESULT(0x8004022A);
constexpr HRESULT VFW_E_WRONG_STATE = HRESULT(0x80040227);
constexpr HRESULT VFW_E_NOT_FOUND = HRESULT(0x80040216);
constexpr HRESULT VFW_E_NO_ACCEPTABLE_TYPES = HRESULT(0x80040207);
constexpr HRESULT REGDB_E_CLASSNOTREG_DS = HRESULT(0x80040154);

#pragma pack(push, 4)
struct VIDEOINFOHEADER {
  RECT rcSource;
  RECT rcTarget;
  DWORD dwBitRate;
  DWORD dwBitErrorRate;
  REFERENCE_TIME AvgTimePerFrame;
  BITMAPINFOHEADER bmiHeader;
};
struct VIDEOINFOHEADER2 {
  RECT rcSource;
  RECT rcTarget;
  DWORD dwBitRate;
  DWORD dwBitErrorRate;
  REFERENCE_TIME AvgTimePerFrame;
  DWORD dwInterlaceFlags;
  DWORD dwCopyProtectFlags;
  DWORD dwPictAspectRatioX;
  DWORD dwPictAspectRatioY;
  DWORD dwControlFlags;
  DWORD dwReserved2;
  BITMAPINFOHEADER bmiHeader;
};
#pragma pack(pop)
constexpr DWORD AMINTERLACE_IsInterlaced = 0x1;

struct AM_MEDIA_TYPE {
  GUID majortype;
  GUID subtype;
  BOOL bFixedSizeSamples;
  BOOL bTemporalCompression;
  ULONG lSampleSize;
  GUID formattype;
  IUnknown *pUnk;
  ULONG cbFormat;
  BYTE *pbFormat;
};

// The format block is owned by the record and freed with it.
void FreeMediaType(AM_MEDIA_TYPE &type);
void DeleteMediaType(AM_MEDIA_TYPE *type);
HRESULT CopyMediaType(AM_MEDIA_TYPE *target, const AM_MEDIA_TYPE *source);
AM_MEDIA_TYPE *CreateMediaType(const AM_MEDIA_TYPE *source);
// A zeroed format block of `bytes` owned by `type`; null when it cannot be had.
BYTE *AllocFormatBuffer(AM_MEDIA_TYPE *type, ULONG bytes);

constexpr DWORD MakeFourCC(char a, char b, char c, char d) {
  return DWORD(uint8_t(a)) | DWORD(uint8_t(b)) << 8 | DWORD(uint8_t(c)) << 16 |
         DWORD(uint8_t(d)) << 24;
}
// The video subtype that stands for a FourCC.
constexpr GUID FourCCSubtype(DWORD fourcc) {
  return {fourcc, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

constexpr GUID MEDIATYPE_Video = FourCCSubtype(MakeFourCC('v', 'i', 'd', 's'));
constexpr GUID MEDIASUBTYPE_I420 = FourCCSubtype(MakeFourCC('I', '4', '2', '0'));
constexpr GUID MEDIASUBTYPE_IYUV = FourCCSubtype(MakeFourCC('I', 'Y', 'U', 'V'));
constexpr GUID MEDIASUBTYPE_YV12 = FourCCSubtype(MakeFourCC('Y', 'V', '1', '2'));
constexpr GUID MEDIASUBTYPE_YUY2 = FourCCSubtype(MakeFourCC('Y', 'U', 'Y', '2'));
constexpr GUID MEDIASUBTYPE_UYVY = FourCCSubtype(MakeFourCC('U', 'Y', 'V', 'Y'));
constexpr GUID MEDIASUBTYPE_HDYC = FourCCSubtype(MakeFourCC('H', 'D', 'Y', 'C'));
constexpr GUID MEDIASUBTYPE_NV12 = FourCCSubtype(MakeFourCC('N', 'V', '1', '2'));
constexpr GUID MEDIASUBTYPE_MJPG = FourCCSubtype(MakeFourCC('M', 'J', 'P', 'G'));
constexpr GUID MEDIASUBTYPE_dvsl = FourCCSubtype(MakeFourCC('d', 'v', 's', 'l'));
constexpr GUID MEDIASUBTYPE_dvsd = FourCCSubtype(MakeFourCC('d', 'v', 's', 'd'));
constexpr GUID MEDIASUBTYPE_dvhd = FourCCSubtype(MakeFourCC('d', 'v', 'h', 'd'));
constexpr GUID MEDIASUBTYPE_RGB24 = {
    0xe436eb7d, 0x524f, 0x11ce, {0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
constexpr GUID MEDIASUBTYPE_RGB565 = {
    0xe436eb7b, 0x524f, 0x11ce, {0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
constexpr GUID FORMAT_VideoInfo = {
    0x05589f80, 0xc356, 0x11ce, {0xbf, 0x01, 0x00, 0xaa, 0x00, 0x55, 0x59, 0x5a}};
constexpr GUID FORMAT_VideoInfo2 = {
    0xf72a76A0, 0xeb0a, 0x11d0, {0xac, 0xe4, 0x00, 0x00, 0xc0, 0xcc, 0x16, 0xba}};
constexpr GUID PIN_CATEGORY_CAPTURE = {
    0xfb6c4281, 0x0353, 0x11d1, {0x90, 0x5f, 0x00, 0x00, 0xc0, 0xcc, 0x16, 0xba}};
constexpr GUID PIN_CATEGORY_PREVIEW = {
    0xfb6c4282, 0x0353, 0x11d1, {0x90, 0x5f, 0x00, 0x00, 0xc0, 0xcc, 0x16, 0xba}};
constexpr GUID AMPROPSETID_Pin = {
    0x9b00f101, 0x1567, 0x11d1, {0xb3, 0xf1, 0x00, 0xaa, 0x00, 0x37, 0x61, 0xc5}};
constexpr DWORD AMPROPERTY_PIN_CATEGORY = 0;
constexpr CLSID CLSID_VideoInputDeviceCategory = {
    0x860bb310, 0x5d01, 0x11d0, {0xbd, 0x3b, 0x00, 0xa0, 0xc9, 0x11, 0xce, 0x86}};
constexpr CLSID CLSID_SystemDeviceEnum = {
    0x62be5d10, 0x60eb, 0x11d0, {0xbd, 0x3b, 0x00, 0xa0, 0xc9, 0x11, 0xce, 0x86}};
constexpr CLSID CLSID_FilterGraph = {
    0xe436ebb3, 0x524f, 0x11ce, {0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
constexpr CLSID CLSID_MjpegDec = {
    0x301056d0, 0x6dff, 0x11d2, {0x9e, 0xeb, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};
constexpr CLSID CLSID_DVVideoCodec = {
    0xb1b77c00, 0xc3e4, 0x11cf, {0xaf, 0x79, 0x00, 0xaa, 0x00, 0xb6, 0x7a, 0x42}};

enum PIN_DIRECTION { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };
enum FILTER_STATE { State_Stopped = 0, State_Paused = 1, State_Running = 2 };

class IMediaSample : public IUnknown {
public:
  static constexpr IID kIid = {
      0x56a8689a, 0x0ad4, 0x11ce, {0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
  virtual HRESULT GetPointer(BYTE **buffer) = 0;
  virtual LONG GetSize() = 0;
  virtual LONG GetActualDataLength() = 0;
};

class IPin;
class IBaseFilter;

class IEnumPins : public IUnknown {
public:
  static constexpr IID kIid = {
      0x56a86892, 0x0ad4, 0x11ce, {0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
  // S_OK with a referenced pin, S_FALSE at the end.
  virtual HRESULT Next(ULONG count, IPin **pins, ULONG *fetched) = 0;
  virtual HRESULT Reset() = 0;
};

class IPin : public IUnknown {
public:
  static constexpr IID kIid = {
      0x56a86891, 0x0ad4, 0x11ce, {0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
  // Output pins: connect to `receiver` with `type` or, when null, with a type both accept.
  virtual HRESULT Connect(IPin *receiver, const AM_MEDIA_TYPE *type) = 0;
  // Input pins: accept a connection from `connector` with `type`.
  virtual HRESULT ReceiveConnection(IPin *connector, const AM_MEDIA_TYPE *type) = 0;
  virtual HRESULT Disconnect() = 0;
  // VFW_E_NOT_CONNECTED when unconnected; else a referenced pin.
  virtual HRESULT ConnectedTo(IPin **pin) = 0;
  virtual HRESULT QueryDirection(PIN_DIRECTION *direction) = 0;
  virtual HRESULT QueryAccept(const AM_MEDIA_TYPE *type) = 0;
};

class IMemInputPin : public IUnknown {
public:
  static constexpr IID kIid = {
      0x56a8689d, 0x0ad4, 0x11ce, {0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
  virtual HRESULT Receive(IMediaSample *sample) = 0;
};

class IFilterGraph;

class IBaseFilter : public IUnknown {
public:
  static constexpr IID kIid = {
      0x56a86895, 0x0ad4, 0x11ce, {0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
  virtual HRESULT EnumPins(IEnumPins **pins) = 0;
  virtual HRESULT Stop() = 0;
  virtual HRESULT Pause() = 0;
  virtual HRESULT Run(REFERENCE_TIME start) = 0;
  virtual HRESULT GetState(DWORD timeout_ms, FILTER_STATE *state) = 0;
  virtual HRESULT JoinFilterGraph(IFilterGraph *graph, const wchar_t *name) = 0;
};

class IFilterGraph : public IUnknown {
public:
  static constexpr IID kIid = {
      0x56a8689f, 0x0ad4, 0x11ce, {0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
  virtual HRESULT AddFilter(IBaseFilter *filter, const wchar_t *name) = 0;
  virtual HRESULT RemoveFilter(IBaseFilter *filter) = 0;
  virtual HRESULT ConnectDirect(IPin *output, IPin *input, const AM_MEDIA_TYPE *type) = 0;
  virtual HRESULT Disconnect(IPin *pin) = 0;
};

class IGraphBuilder : public IFilterGraph {
public:
  static constexpr IID kIid = {
      0x56a868a9, 0x0ad4, 0x11ce, {0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
};

class IMediaControl : public IUnknown {
public:
  static constexpr IID kIid = {
      0x56a868b1, 0x0ad4, 0x11ce, {0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
  virtual HRESULT Run() = 0;
  virtual HRESULT Pause() = 0;
  virtual HRESULT Stop() = 0;
};

struct VIDEO_STREAM_CONFIG_CAPS {
  GUID guid;
  ULONG VideoStandard;
  SIZE InputSize, MinCroppingSize, MaxCroppingSize;
  int CropGranularityX, CropGranularityY, CropAlignX, CropAlignY;
  SIZE MinOutputSize, MaxOutputSize;
  int OutputGranularityX, OutputGranularityY, StretchTapsX, StretchTapsY, ShrinkTapsX, ShrinkTapsY;
  LONGLONG MinFrameInterval, MaxFrameInterval;
  LONG MinBitsPerSecond, MaxBitsPerSecond;
};

class IAMStreamConfig : public IUnknown {
public:
  static constexpr IID kIid = {
      0xc6e13340, 0x30ac, 0x11d0, {0xa1, 0x8c, 0x00, 0xa0, 0xc9, 0x11, 0x89, 0x56}};
  virtual HRESULT SetFormat(AM_MEDIA_TYPE *type) = 0;
  virtual HRESULT GetFormat(AM_MEDIA_TYPE **type) = 0;
  virtual HRESULT GetNumberOfCapabilities(int *count, int *size) = 0;
  // The capability's media type, freed by the caller with DeleteMediaType.
  virtual HRESULT GetStreamCaps(int index, AM_MEDIA_TYPE **type, BYTE *caps) = 0;
};

class IAMVideoControl : public IUnknown {
public:
  static constexpr IID kIid = {
      0x6a2e0670, 0x28e4, 0x11d0, {0xa1, 0x8c, 0x00, 0xa0, 0xc9, 0x11, 0x89, 0x56}};
  // Frame durations in 100 ns units, longest first; the list is freed with CoTaskMemFree.
  virtual HRESULT GetFrameRateList(IPin *pin, LONG index, SIZE dimensions, LONG *count,
                                   LONGLONG **durations) = 0;
};

class IKsPropertySet : public IUnknown {
public:
  static constexpr IID kIid = {
      0x31efac30, 0x515c, 0x11d0, {0xa9, 0xaa, 0x00, 0xaa, 0x00, 0x61, 0xbe, 0x93}};
  virtual HRESULT Get(const GUID &set, DWORD id, void *instance, DWORD instance_bytes, void *data,
                      DWORD data_bytes, DWORD *returned) = 0;
};

// Property values the property bag hands out: wide text only.
enum VARIANT_TYPE : uint16_t { VT_BSTR_VALUE = 8 };
struct VARIANT {
  uint16_t vt = 0;
  std::wstring bstrVal;
};
inline void VariantInit(VARIANT *value) { *value = VARIANT(); }
inline void VariantClear(VARIANT *value) { *value = VARIANT(); }

class IPropertyBag : public IUnknown {
public:
  static constexpr IID kIid = {
      0x55272a00, 0x42cb, 0x11ce, {0x81, 0x35, 0x00, 0xaa, 0x00, 0x4b, 0xb8, 0x51}};
  virtual HRESULT Read(const wchar_t *name, VARIANT *value, void *error_log) = 0;
};

class IMoniker : public IUnknown {
public:
  static constexpr IID kIid = {
      0x0000000f, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
  virtual HRESULT BindToStorage(void *context, IMoniker *left, const IID &iid, void **out) = 0;
  virtual HRESULT BindToObject(void *context, IMoniker *left, const IID &iid, void **out) = 0;
};

class IEnumMoniker : public IUnknown {
public:
  static constexpr IID kIid = {
      0x00000102, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
  virtual HRESULT Next(ULONG count, IMoniker **monikers, ULONG *fetched) = 0;
  virtual HRESULT Reset() = 0;
};

class ICreateDevEnum : public IUnknown {
public:
  static constexpr IID kIid = {
      0x29840822, 0x5b84, 0x11d0, {0xbd, 0x3b, 0x00, 0xa0, 0xc9, 0x11, 0xce, 0x86}};
  // S_FALSE (and no enumerator) for an empty or unknown category.
  virtual HRESULT CreateClassEnumerator(const CLSID &category, IEnumMoniker **out, DWORD flags) = 0;
};

struct CAUUID {
  ULONG cElems;
  GUID *pElems;
};
class ISpecifyPropertyPages : public IUnknown {
public:
  static constexpr IID kIid = {
      0xb196b28b, 0xbab4, 0x101a, {0xb6, 0x9c, 0x00, 0xaa, 0x00, 0x34, 0x1d, 0x07}};
  virtual HRESULT GetPages(CAUUID *pages) = 0;
};

// No property frame can be shown without a window system.
HRESULT OleCreatePropertyFrame(HWND owner, UINT x, UINT y, const wchar_t *caption, ULONG objects,
                               IUnknown **object_list, ULONG pages, GUID *page_list, DWORD locale,
                               DWORD reserved, void *reserved2);
DWORD GetUserDefaultLCID();

void *CoTaskMemAlloc(size_t bytes);
void CoTaskMemFree(void *memory);

namespace directshow {

// The objects the capture code creates by class id: the system device enumerator and the filter
// graph; REGDB_E_CLASSNOTREG_DS for the decoders and every other class.
HRESULT CreateInstance(const CLSID &clsid, IUnknown *outer, DWORD context, const IID &iid,
                       void **out);

} // namespace directshow

#endif // PLATFORM_DIRECTSHOW_DSHOW_H_
