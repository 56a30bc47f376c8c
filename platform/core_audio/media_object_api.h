// Media objects polled for output (the voice-capture DMO) and the buffers they write into.
// Interfaces and records only; any thread.
#ifndef PLATFORM_CORE_AUDIO_MEDIA_OBJECT_API_H_
#define PLATFORM_CORE_AUDIO_MEDIA_OBJECT_API_H_

#include "platform/com/com_base.h"

// A buffer that the media object writes output into. The maximum length is its capacity in bytes,
// while the length is how many of them hold data, so a reader must go by the length.
class IMediaBuffer : public IUnknown {
public:
  static constexpr IID kIid = {
      0x59eff8b9, 0x938c, 0x4a26, {0x82, 0xf2, 0x95, 0xcb, 0x84, 0xcd, 0xc8, 0x37}};
  virtual HRESULT SetLength(uint32_t length) = 0;
  virtual HRESULT GetMaxLength(uint32_t *length) = 0;
  virtual HRESULT GetBufferAndLength(uint8_t **data, uint32_t *length) = 0;
};

// Describes a stream format. The major type and subtype say what the data is, and formattype says
// how to read the cbFormat bytes at pbFormat.
struct DMO_MEDIA_TYPE {
  GUID majortype;
  GUID subtype;
  bool bFixedSizeSamples;
  bool bTemporalCompression;
  uint32_t lSampleSize;
  GUID formattype;
  IUnknown *pUnk;
  uint32_t cbFormat;
  uint8_t *pbFormat;
};
// Allocates a format block of `format_bytes`; E_OUTOFMEMORY when it cannot.
HRESULT MoInitMediaType(DMO_MEDIA_TYPE *type, uint32_t format_bytes);
// Frees what the record owns, such as the format block from MoInitMediaType, but not the record
// itself, which stays the caller's.
HRESULT MoFreeMediaType(DMO_MEDIA_TYPE *type);

constexpr GUID MEDIATYPE_Audio = {
    0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr GUID MEDIASUBTYPE_PCM = {
    0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
// Says that pbFormat points to a WAVEFORMATEX.
constexpr GUID FORMAT_WaveFormatEx = {
    0x05589F81, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};

// One output slot of ProcessOutput: the caller supplies pBuffer, and the object fills in the
// status and the times, which are in units of 100 ns.
struct DMO_OUTPUT_DATA_BUFFER {
  IMediaBuffer *pBuffer;
  uint32_t dwStatus;
  REFERENCE_TIME rtTimestamp;
  REFERENCE_TIME rtTimelength;
};
// Set in dwStatus when more output is ready, so the caller should call ProcessOutput again rather
// than wait for the next poll.
constexpr uint32_t DMO_OUTPUT_DATA_BUFFERF_INCOMPLETE = 0x01000000;
constexpr HRESULT DMO_E_TYPE_NOT_SET = HRESULT(0x80040205);
constexpr HRESULT DMO_E_INVALIDTYPE = HRESULT(0x80040206);

// The output type is set first, then resources are allocated, then ProcessOutput is polled, and
// the resources are freed at the end.
class IMediaObject : public IUnknown {
public:
  static constexpr IID kIid = {
      0xd8ad0f58, 0x5494, 0x4102, {0x97, 0xc5, 0xec, 0x79, 0x8e, 0x59, 0xbc, 0xf4}};
  virtual HRESULT SetOutputType(uint32_t stream, const DMO_MEDIA_TYPE *type, uint32_t flags) = 0;
  virtual HRESULT AllocateStreamingResources() = 0;
  virtual HRESULT FreeStreamingResources() = 0;
  // `buffers` is an array of `count` slots.
  virtual HRESULT ProcessOutput(uint32_t flags, uint32_t count, DMO_OUTPUT_DATA_BUFFER *buffers,
                                uint32_t *status) = 0;
};

// The voice-capture DMO and its properties.
constexpr CLSID CLSID_CWMAudioAEC = {
    0x745057c7, 0xf353, 0x4f2d, {0xa7, 0xee, 0x58, 0x43, 0x44, 0x77, 0x73, 0x0e}};
// The keys below share this set id and differ only in their number, so two keys with the same
// number would be the same property.
constexpr GUID kAecPropertySet = {
    0x6f52c567, 0x0360, 0x4bd2, {0x96, 0x17, 0xcc, 0xbf, 0x14, 0x21, 0xc9, 0x39}};
constexpr PROPERTYKEY MFPKEY_WMAAECMA_SYSTEM_MODE = {kAecPropertySet, 2};
constexpr PROPERTYKEY MFPKEY_WMAAECMA_DMO_SOURCE_MODE = {kAecPropertySet, 3};
constexpr PROPERTYKEY MFPKEY_WMAAECMA_DEVICE_INDEXES = {kAecPropertySet, 4};
constexpr PROPERTYKEY MFPKEY_WMAAECMA_FEATURE_MODE = {kAecPropertySet, 5};
constexpr PROPERTYKEY MFPKEY_WMAAECMA_FEATR_NS = {kAecPropertySet, 8};
constexpr PROPERTYKEY MFPKEY_WMAAECMA_MIC_GAIN_BOUNDER = {kAecPropertySet, 21};

#endif // PLATFORM_CORE_AUDIO_MEDIA_OBJECT_API_H_
