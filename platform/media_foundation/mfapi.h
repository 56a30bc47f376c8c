// The Media Foundation interfaces, records, ids and entry points the camera capture code calls,
// declared the way it calls them: attribute stores and media types, events and event queues,
// asynchronous callbacks and serial work queues, samples and buffers, the media and stream sink
// interfaces, the presentation clock and the capture engine. The engine behind them runs the
// video source layer's cameras.
#ifndef PLATFORM_MEDIA_FOUNDATION_MFAPI_H_
#define PLATFORM_MEDIA_FOUNDATION_MFAPI_H_

#include <cstdint>
#include <string>

#include "platform/com/com_base.h"
#include "platform/kernel32/library_loader.h"
#include "platform/user32/user32.h"

using MFTIME = int64_t;
using MediaEventType = uint32_t;
using UINT32 = uint32_t;
using UINT64 = uint64_t;
using LONG = int32_t;

// Failure codes have the top bit set, which is the bit SUCCEEDED and FAILED test.
constexpr HRESULT E_UNEXPECTED = HRESULT(0x8000FFFF);
constexpr HRESULT MF_E_SHUTDOWN = HRESULT(0xC00D3E85);
// The one ProcessSample failure after which the engine's pump continues with the next event.
constexpr HRESULT MF_E_INVALIDREQUEST = HRESULT(0xC00D36B2);
// Reported with the engine's error event when a preview starts without a custom sink or a chosen
// type.
constexpr HRESULT MF_E_NOT_INITIALIZED = HRESULT(0xC00D36B6);
constexpr HRESULT MF_E_INVALIDINDEX = HRESULT(0xC00D36BF);
constexpr HRESULT MF_E_INVALIDSTREAMNUMBER = HRESULT(0xC00D36B3);
constexpr HRESULT MF_E_NO_CLOCK = HRESULT(0xC00D3E7B);
// Marks the normal end of a list: callers count the index up from 0 until they receive it.
constexpr HRESULT MF_E_NO_MORE_TYPES = HRESULT(0xC00D36B9);
// The answer to choosing a type whose subtype and size match none of the camera's formats.
constexpr HRESULT MF_E_INVALIDMEDIATYPE = HRESULT(0xC00D36B4);
// Means the key is absent; a key stored with another kind of value gives E_INVALIDARG instead.
constexpr HRESULT MF_E_ATTRIBUTENOTFOUND = HRESULT(0xC00D36E6);
constexpr HRESULT MF_E_NO_EVENTS_AVAILABLE = HRESULT(0xC00D3E80);

// The characteristics are single bits that can be combined: both together are 0x3.
constexpr DWORD MEDIASINK_FIXED_STREAMS = 0x1;
constexpr DWORD MEDIASINK_RATELESS = 0x2;
// The largest 64-bit signed value, reserved to mean the current position and not a time to seek
// to.
constexpr MFTIME PRESENTATION_CURRENT_POSITION = 0x7fffffffffffffffLL;
// Startup compares for equality with this value, so it must be passed unchanged.
constexpr UINT32 MF_VERSION = 0x20070;
constexpr DWORD MFSTARTUP_FULL = 0;
constexpr DWORD MFASYNC_CALLBACK_QUEUE_STANDARD = 1;
constexpr UINT32 MFVideoInterlace_Progressive = 2;
// A special stream number, not an index. The capture source here ignores the stream argument, so
// this value reaches the same camera formats as 0 would.
constexpr DWORD MF_CAPTURE_ENGINE_PREFERRED_SOURCE_STREAM_FOR_VIDEO_PREVIEW = 0xfffffffa;

// Media event types used here.
constexpr MediaEventType MEError = 1;
// The real kind is in the event's extended GUID. Both the engine's notifications and the private
// event that ends its pump come this way, so a receiver has to compare the GUID too.
constexpr MediaEventType MEExtendedType = 2;
constexpr MediaEventType MEStreamSinkStarted = 901;
constexpr MediaEventType MEStreamSinkStopped = 902;
constexpr MediaEventType MEStreamSinkPaused = 903;
// The event that drives the preview: the pump answers each one with one picture. It reads and
// drops the other stream sink events listed here.
constexpr MediaEventType MEStreamSinkRequestSample = 905;
constexpr MediaEventType MEStreamSinkMarker = 906;

enum MFSTREAMSINK_MARKER_TYPE {
  MFSTREAMSINK_MARKER_DEFAULT = 0,
  MFSTREAMSINK_MARKER_ENDOFSEGMENT = 1,
  MFSTREAMSINK_MARKER_TICK = 2,
  MFSTREAMSINK_MARKER_EVENT = 3,
};
// The engine provides only the preview sink; GetSink answers E_NOTIMPL for the other two.
enum MF_CAPTURE_ENGINE_SINK_TYPE {
  MF_CAPTURE_ENGINE_SINK_TYPE_RECORD = 0,
  MF_CAPTURE_ENGINE_SINK_TYPE_PREVIEW = 1,
  MF_CAPTURE_ENGINE_SINK_TYPE_PHOTO = 2,
};

// Places the code in the first field of a fixed base GUID, so subtypes differ only in that field
// and can be built from a four-character code at compile time.
constexpr GUID MFVideoSubtype(DWORD fourcc) {
  return {fourcc, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}
// The first character goes into the lowest byte: 'N','V','1','2' gives 0x3231564E. Going through
// uint8_t keeps a negative char from spreading its sign into the higher bytes.
constexpr DWORD MFFourCC(char a, char b, char c, char d) {
  return DWORD(uint8_t(a)) | DWORD(uint8_t(b)) << 8 | DWORD(uint8_t(c)) << 16 |
         DWORD(uint8_t(d)) << 24;
}
// The major type is built on the same base GUID as the subtypes.
constexpr GUID MFMediaType_Video = MFVideoSubtype(MFFourCC('v', 'i', 'd', 's'));
constexpr GUID MFVideoFormat_NV12 = MFVideoSubtype(MFFourCC('N', 'V', '1', '2'));
constexpr GUID MFVideoFormat_I420 = MFVideoSubtype(MFFourCC('I', '4', '2', '0'));
constexpr GUID MFVideoFormat_YUY2 = MFVideoSubtype(MFFourCC('Y', 'U', 'Y', '2'));
// Names the same plane layout as I420 under another id. The engine's format table has only the
// I420 id, so a type with this one matches no camera format.
constexpr GUID MFVideoFormat_IYUV = MFVideoSubtype(MFFourCC('I', 'Y', 'U', 'V'));
constexpr GUID MFVideoFormat_MJPG = MFVideoSubtype(MFFourCC('M', 'J', 'P', 'G'));
// Here a plain number takes the place of the four characters.
constexpr GUID MFVideoFormat_RGB24 = MFVideoSubtype(20);

// Attribute keys.
constexpr GUID MF_MT_MAJOR_TYPE = {
    0x48eba18e, 0xf8c9, 0x4687, {0xbf, 0x11, 0x0a, 0x74, 0xc9, 0xf9, 0x6a, 0x8f}};
// Together with the frame size, this identifies the camera format when a type is chosen; a type
// lacking either is refused.
constexpr GUID MF_MT_SUBTYPE = {
    0xf7e34c9a, 0x42e8, 0x4714, {0xb7, 0x4b, 0xcb, 0x29, 0xd7, 0x2c, 0x35, 0xe5}};
constexpr GUID MF_MT_ALL_SAMPLES_INDEPENDENT = {
    0xc9173739, 0x5e56, 0x461c, {0xb7, 0x13, 0x46, 0xfb, 0x99, 0x5c, 0xb9, 0x5f}};
// One 64-bit value with the width in the upper half and the height in the lower; use the size
// helpers below to read and write it.
constexpr GUID MF_MT_FRAME_SIZE = {
    0x1652c33d, 0xd6b2, 0x4012, {0xb8, 0x34, 0x72, 0x03, 0x08, 0x49, 0xa3, 0x7d}};
// Packed like the frame size, numerator above denominator. It may be absent when a type is chosen,
// and then the camera's own rate applies.
constexpr GUID MF_MT_FRAME_RATE = {
    0xc459a2e8, 0x3d2c, 0x4e44, {0xb1, 0x32, 0xfe, 0xe5, 0x15, 0x6c, 0x7b, 0xb0}};
constexpr GUID MF_MT_FRAME_RATE_RANGE_MIN = {
    0xd2e7558c, 0xdc1f, 0x403f, {0x9a, 0x72, 0xd2, 0x8b, 0xb1, 0xeb, 0x3b, 0x5e}};
constexpr GUID MF_MT_FRAME_RATE_RANGE_MAX = {
    0xe3371d41, 0xb4cf, 0x4a05, {0xbd, 0x4e, 0x20, 0xb8, 0x8b, 0xb2, 0xc4, 0xd6}};
// The engine writes 1 to 1 here, meaning square pixels.
constexpr GUID MF_MT_PIXEL_ASPECT_RATIO = {
    0xc6376a1e, 0x8d0a, 0x4027, {0xbe, 0x45, 0x6d, 0x9a, 0x0a, 0xd3, 0x9b, 0xb6}};
constexpr GUID MF_MT_INTERLACE_MODE = {
    0xe2724bb8, 0xe676, 0x4806, {0xb4, 0xb2, 0xa8, 0xd6, 0xef, 0xb4, 0x4c, 0xcd}};
constexpr GUID MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE = {
    0xc60ac5fe, 0x252a, 0x478f, {0xa0, 0xef, 0xbc, 0x8f, 0xa5, 0xf7, 0xca, 0xd3}};
constexpr GUID MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_GUID = {
    0x8ac3587a, 0x4ae7, 0x42d8, {0x99, 0xe0, 0x0a, 0x60, 0x13, 0xee, 0xf9, 0x0f}};
// The key Initialize reads from the activation object. The text is converted to UTF-8 and must
// equal the path of a listed device exactly.
constexpr GUID MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_SYMBOLIC_LINK = {
    0x58f0aad8, 0x22bf, 0x4f8a, {0xbb, 0x3d, 0xd2, 0xc4, 0x97, 0x8c, 0x6e, 0x2f}};
constexpr GUID MF_CAPTURE_ENGINE_USE_VIDEO_DEVICE_ONLY = {
    0x7e025171, 0xcf32, 0x4f2e, {0x8f, 0x19, 0x41, 0x5, 0x77, 0xb7, 0x3a, 0x66}};
// Engine event types.
constexpr GUID MF_CAPTURE_ENGINE_INITIALIZED = {
    0x219992bc, 0xcf92, 0x4531, {0xa1, 0xae, 0x96, 0xe1, 0xe8, 0x86, 0xc8, 0xf1}};
// Sent after the clock has started and the pump thread has been launched, which may be before the
// first picture reaches the sink.
constexpr GUID MF_CAPTURE_ENGINE_PREVIEW_STARTED = {
    0xa416df21, 0xf9d3, 0x4a74, {0x99, 0x1b, 0xb8, 0x17, 0x29, 0x89, 0x52, 0xc4}};
// Sent after the pump has been joined, so no further sample follows from the stopped run.
constexpr GUID MF_CAPTURE_ENGINE_PREVIEW_STOPPED = {
    0x13d5143c, 0x1edd, 0x4e50, {0xa2, 0xef, 0x35, 0x0a, 0x47, 0x67, 0x80, 0x60}};
// Used for failures of both initialising and starting; the event's status holds the code.
constexpr GUID MF_CAPTURE_ENGINE_ERROR = {
    0x46b89fc6, 0x33cc, 0x4399, {0x9d, 0xad, 0x78, 0x4d, 0xe7, 0x7d, 0x58, 0x7c}};
// Creating an engine takes two steps: this id is passed to CreateInstance to get the factory, and
// the engine's id below is passed to the factory.
constexpr CLSID CLSID_MFCaptureEngineClassFactory = {
    0xefce38d3, 0x8914, 0x4674, {0xa7, 0xdf, 0xae, 0x1b, 0x3d, 0x65, 0x4b, 0x8a}};
constexpr CLSID CLSID_MFCaptureEngine = {
    0x724a34c0, 0x5c8e, 0x4f8f, {0xb4, 0x5e, 0x9b, 0xa5, 0xd1, 0x6d, 0x28, 0xe3}};

// Widening comes before the shift, since shifting a 32-bit value by 32 is undefined. For example,
// 640 and 480 pack to 0x00000280000001E0.
inline UINT64 Pack2UINT32AsUINT64(UINT32 high, UINT32 low) { return UINT64(high) << 32 | low; }
inline void Unpack2UINT32AsUINT64(UINT64 packed, UINT32 *high, UINT32 *low) {
  *high = UINT32(packed >> 32);
  *low = UINT32(packed);
}

// A typed key-value store. A value has to be read with the getter that matches its setter, as
// there is no conversion between kinds.
class IMFAttributes : public IUnknown {
public:
  static constexpr IID kIid = {
      0x2cd2d921, 0xc447, 0x44a7, {0xa1, 0x3c, 0x4a, 0xda, 0xbf, 0xc2, 0x47, 0xe3}};
  virtual HRESULT GetUINT32(const GUID &key, UINT32 *value) = 0;
  virtual HRESULT GetUINT64(const GUID &key, UINT64 *value) = 0;
  virtual HRESULT GetGUID(const GUID &key, GUID *value) = 0;
  // The text is returned in a std::wstring, so the caller neither asks for the length first nor
  // frees a buffer.
  virtual HRESULT GetString(const GUID &key, std::wstring *value) = 0;
  virtual HRESULT SetUINT32(const GUID &key, UINT32 value) = 0;
  virtual HRESULT SetUINT64(const GUID &key, UINT64 value) = 0;
  virtual HRESULT SetGUID(const GUID &key, const GUID &value) = 0;
  virtual HRESULT SetString(const GUID &key, const wchar_t *value) = 0;
  // Merges into the destination: in the stores here, equal keys are overwritten and other keys
  // stay.
  virtual HRESULT CopyAllItems(IMFAttributes *destination) = 0;
};

// Adds no methods, only its own id. Everything a media type says is in its attributes, so the
// helpers below work on it directly.
class IMFMediaType : public IMFAttributes {
public:
  static constexpr IID kIid = {
      0x44ae0fa8, 0xea31, 0x4109, {0x8d, 0x2e, 0x4c, 0xae, 0x49, 0x97, 0xc5, 0x55}};
};

// Width and height are written only on success, so callers should initialise them or check the
// result.
inline HRESULT MFGetAttributeSize(IMFAttributes *attributes, const GUID &key, UINT32 *width,
                                  UINT32 *height) {
  UINT64 packed = 0;
  const HRESULT hr = attributes->GetUINT64(key, &packed);
  if (SUCCEEDED(hr))
    Unpack2UINT32AsUINT64(packed, width, height);
  return hr;
}
inline HRESULT MFSetAttributeSize(IMFAttributes *attributes, const GUID &key, UINT32 width,
                                  UINT32 height) {
  return attributes->SetUINT64(key, Pack2UINT32AsUINT64(width, height));
}
// A ratio uses the same packing as a size, numerator in the upper half: 30/1 is stored as
// 0x0000001E00000001. A zero denominator is passed through, so the caller checks before dividing.
inline HRESULT MFGetAttributeRatio(IMFAttributes *a, const GUID &k, UINT32 *n, UINT32 *d) {
  return MFGetAttributeSize(a, k, n, d);
}
inline HRESULT MFSetAttributeRatio(IMFAttributes *a, const GUID &k, UINT32 n, UINT32 d) {
  return MFSetAttributeSize(a, k, n, d);
}

// Carries a type, a GUID that refines it, a status and one value, in addition to its attributes.
class IMFMediaEvent : public IMFAttributes {
public:
  static constexpr IID kIid = {
      0xdf598932, 0xf10c, 0x4e39, {0xbb, 0xa2, 0xc3, 0x08, 0xf1, 0x01, 0xda, 0xa3}};
  virtual HRESULT GetType(MediaEventType *type) = 0;
  // Decides the meaning when GetType answers MEExtendedType.
  virtual HRESULT GetExtendedType(GUID *type) = 0;
  virtual HRESULT GetStatus(HRESULT *status) = 0;
  virtual HRESULT GetValue(PROPVARIANT *value) = 0;
};

// Declared ahead because the callback's Invoke takes a result, whose full definition comes after
// it.
class IMFAsyncResult;
class IMFAsyncCallback : public IUnknown {
public:
  static constexpr IID kIid = {
      0xa27003cf, 0x2354, 0x4f2a, {0x8d, 0x6a, 0xab, 0x7c, 0xff, 0x15, 0x43, 0x7e}};
  virtual HRESULT GetParameters(DWORD *flags, DWORD *queue) = 0;
  // The result passed in is the one to hand to the matching End call.
  virtual HRESULT Invoke(IMFAsyncResult *result) = 0;
};

class IMFAsyncResult : public IUnknown {
public:
  static constexpr IID kIid = {
      0xac6b7889, 0x0740, 0x4d51, {0x86, 0x19, 0x90, 0x59, 0x94, 0xa5, 0x5c, 0xc6}};
  virtual HRESULT GetState(IUnknown **state) = 0;
  virtual HRESULT GetStatus() = 0;
  virtual HRESULT SetStatus(HRESULT status) = 0;
  // Unlike GetState, this adds no reference, so the caller must not release the returned pointer.
  virtual IUnknown *GetStateNoAddRef() = 0;
};

class IMFMediaEventGenerator : public IUnknown {
public:
  static constexpr IID kIid = {
      0x2cd0bd52, 0xbcd5, 0x4b89, {0xb6, 0x2c, 0xea, 0xdc, 0x0c, 0x03, 0x1e, 0x7d}};
  // Blocks until an event or the queue's shutdown.
  virtual HRESULT GetEvent(DWORD flags, IMFMediaEvent **event) = 0;
  // The asynchronous form of GetEvent: the callback is invoked when an event is ready, and
  // EndGetEvent then collects it. Each BeginGetEvent delivers one event, so a listener calls it
  // again for the next.
  virtual HRESULT BeginGetEvent(IMFAsyncCallback *callback, IUnknown *state) = 0;
  virtual HRESULT EndGetEvent(IMFAsyncResult *result, IMFMediaEvent **event) = 0;
  // Adds an event to the object's own queue. The engine also uses it on the stream sink to send
  // its pump an end event, with the pump's number as the value.
  virtual HRESULT QueueEvent(MediaEventType type, const GUID &extended, HRESULT status,
                             const PROPVARIANT *value) = 0;
};

// The queue an event generator can forward to. It has the same Get methods but is not itself a
// generator, and it also accepts finished event objects.
class IMFMediaEventQueue : public IUnknown {
public:
  static constexpr IID kIid = {
      0x36f846fc, 0x2256, 0x48b6, {0xb5, 0x8e, 0xe2, 0xb6, 0x38, 0x31, 0x65, 0x81}};
  virtual HRESULT GetEvent(DWORD flags, IMFMediaEvent **event) = 0;
  virtual HRESULT BeginGetEvent(IMFAsyncCallback *callback, IUnknown *state) = 0;
  virtual HRESULT EndGetEvent(IMFAsyncResult *result, IMFMediaEvent **event) = 0;
  virtual HRESULT QueueEvent(IMFMediaEvent *event) = 0;
  // Builds the event from its parts, where QueueEvent takes one that already exists.
  virtual HRESULT QueueEventParamVar(MediaEventType type, const GUID &extended, HRESULT status,
                                     const PROPVARIANT *value) = 0;
  virtual HRESULT QueueEventParamUnk(MediaEventType type, const GUID &extended, HRESULT status,
                                     IUnknown *unknown) = 0;
  // Ends the queue and releases a blocked GetEvent. A stream sink that passes the resulting
  // failure on lets the engine's pump thread finish.
  virtual HRESULT Shutdown() = 0;
};

// A flat view of the bytes. The pointer from Lock is meant to be used only until the matching
// Unlock.
class IMFMediaBuffer : public IUnknown {
public:
  static constexpr IID kIid = {
      0x045fa593, 0x8799, 0x42b8, {0xbc, 0x8d, 0x89, 0x68, 0xc6, 0x45, 0x35, 0x07}};
  virtual HRESULT Lock(BYTE **buffer, DWORD *max_length, DWORD *current_length) = 0;
  virtual HRESULT Unlock() = 0;
  virtual HRESULT GetCurrentLength(DWORD *length) = 0;
};

class IMF2DBuffer : public IUnknown {
public:
  static constexpr IID kIid = {
      0x7dc9d5f9, 0x9ed9, 0x44ec, {0x9b, 0xbf, 0x06, 0x00, 0xbb, 0x58, 0x9f, 0xbb}};
  // The pitch is the distance in bytes between row starts and has to be used to step through rows,
  // as it can differ from the visible width. It is signed because bottom-up images step backwards.
  virtual HRESULT Lock2D(BYTE **scanline0, LONG *pitch) = 0;
  virtual HRESULT Unlock2D() = 0;
};

enum MF2DBuffer_LockFlags { MF2DBuffer_LockFlags_Read = 1 };
// Derives from IMF2DBuffer, so one pointer can answer both ids, as the engine's frame buffer does.
class IMF2DBuffer2 : public IMF2DBuffer {
public:
  static constexpr IID kIid = {
      0x33ae5ea6, 0x4316, 0x436f, {0x8d, 0xdd, 0xd7, 0x3d, 0x22, 0xf8, 0x29, 0xec}};
  // Also reports where the memory starts and how long it is, which the first row and the pitch
  // alone do not tell. The engine's buffer allows null for these two.
  virtual HRESULT Lock2DSize(MF2DBuffer_LockFlags flags, BYTE **scanline0, LONG *pitch,
                             BYTE **buffer_start, DWORD *buffer_length) = 0;
};

// One unit of media: attributes plus a list of buffers. The engine's samples contain exactly one,
// so an index other than 0 fails.
class IMFSample : public IMFAttributes {
public:
  static constexpr IID kIid = {
      0xc40a00f2, 0xb93a, 0x4d80, {0xae, 0x8c, 0x5a, 0x1c, 0x63, 0x4f, 0x58, 0xe4}};
  // The returned buffer carries a reference that the caller must release.
  virtual HRESULT GetBufferByIndex(DWORD index, IMFMediaBuffer **buffer) = 0;
  virtual HRESULT GetBufferCount(DWORD *count) = 0;
};

class IMFMediaTypeHandler : public IUnknown {
public:
  static constexpr IID kIid = {
      0xe93dcf6c, 0x4b07, 0x4e1e, {0x81, 0x23, 0xaa, 0x16, 0xed, 0x6e, 0xad, 0xf5}};
  virtual HRESULT IsMediaTypeSupported(IMFMediaType *type, IMFMediaType **closest) = 0;
  virtual HRESULT GetMediaTypeCount(DWORD *count) = 0;
  virtual HRESULT GetMediaTypeByIndex(DWORD index, IMFMediaType **type) = 0;
  // The engine calls this only when GetCurrentMediaType fails, so a sink that already has a type
  // keeps it across a restart.
  virtual HRESULT SetCurrentMediaType(IMFMediaType *type) = 0;
  virtual HRESULT GetCurrentMediaType(IMFMediaType **type) = 0;
  virtual HRESULT GetMajorType(GUID *type) = 0;
};

// Declared ahead because stream sinks and media sinks refer to each other.
class IMFMediaSink;
// Both ends of the sample exchange: as an event generator it asks for samples, and through
// ProcessSample it receives them.
class IMFStreamSink : public IMFMediaEventGenerator {
public:
  static constexpr IID kIid = {
      0x0a97b3cf, 0x8e7c, 0x4a3d, {0x8f, 0x8c, 0x0c, 0x84, 0x3d, 0xc2, 0x47, 0xfb}};
  virtual HRESULT GetMediaSink(IMFMediaSink **sink) = 0;
  virtual HRESULT GetIdentifier(DWORD *identifier) = 0;
  virtual HRESULT GetMediaTypeHandler(IMFMediaTypeHandler **handler) = 0;
  // Called on the engine's pump thread, once for each request. The pump reads no further events
  // until it returns.
  virtual HRESULT ProcessSample(IMFSample *sample) = 0;
  virtual HRESULT PlaceMarker(MFSTREAMSINK_MARKER_TYPE type, const PROPVARIANT *value,
                              const PROPVARIANT *context) = 0;
  virtual HRESULT Flush() = 0;
};

// Receives the clock's changes. The engine's own clock calls only OnClockStart and OnClockStop,
// passing 0 as the system time.
class IMFClockStateSink : public IUnknown {
public:
  static constexpr IID kIid = {
      0xf6696e82, 0x74f7, 0x4f3d, {0xa1, 0x78, 0x8a, 0x5e, 0x09, 0xc3, 0x65, 0x9f}};
  virtual HRESULT OnClockStart(MFTIME system_time, int64_t start_offset) = 0;
  virtual HRESULT OnClockStop(MFTIME system_time) = 0;
  virtual HRESULT OnClockPause(MFTIME system_time) = 0;
  virtual HRESULT OnClockRestart(MFTIME system_time) = 0;
  virtual HRESULT OnClockSetRate(MFTIME system_time, float rate) = 0;
};

// A sink registers here to hear about starts and stops. This interface has no call for reading the
// time.
class IMFPresentationClock : public IUnknown {
public:
  static constexpr IID kIid = {
      0x868ce85c, 0x8ea9, 0x4f55, {0xab, 0x82, 0xb0, 0x09, 0xa9, 0x10, 0xa8, 0x05}};
  virtual HRESULT AddClockStateSink(IMFClockStateSink *sink) = 0;
  virtual HRESULT RemoveClockStateSink(IMFClockStateSink *sink) = 0;
  virtual HRESULT Start(int64_t start_offset) = 0;
  virtual HRESULT Stop() = 0;
};

class IMFMediaSink : public IUnknown {
public:
  static constexpr IID kIid = {
      0x6ef2a660, 0x47c0, 0x4666, {0xb1, 0x3d, 0xcb, 0xb7, 0x17, 0xf2, 0xfa, 0x2c}};
  virtual HRESULT GetCharacteristics(DWORD *characteristics) = 0;
  virtual HRESULT AddStreamSink(DWORD id, IMFMediaType *type, IMFStreamSink **sink) = 0;
  virtual HRESULT RemoveStreamSink(DWORD id) = 0;
  virtual HRESULT GetStreamSinkCount(DWORD *count) = 0;
  // An index is a position in the sink's list, while an id is the number given to AddStreamSink.
  // The engine uses only the stream at index 0.
  virtual HRESULT GetStreamSinkByIndex(DWORD index, IMFStreamSink **sink) = 0;
  virtual HRESULT GetStreamSinkById(DWORD id, IMFStreamSink **sink) = 0;
  // Called before each start with a new clock. A sink that wants OnClockStart has to add itself to
  // the clock's sinks during this call.
  virtual HRESULT SetPresentationClock(IMFPresentationClock *clock) = 0;
  virtual HRESULT GetPresentationClock(IMFPresentationClock **clock) = 0;
  // The engine does not call this. It stops the clock and releases its references, which leaves
  // the shutdown to the sink's owner.
  virtual HRESULT Shutdown() = 0;
};

// Used purely as a carrier of attributes: the engine reads the device's symbolic link from it and
// opens the camera itself.
class IMFActivate : public IMFAttributes {
public:
  static constexpr IID kIid = {
      0x7fee9e9a, 0x4a89, 0x47a6, {0x89, 0x9c, 0xb6, 0xa5, 0x3a, 0x70, 0xfb, 0x67}};
};

class IMFCaptureSource : public IUnknown {
public:
  static constexpr IID kIid = {
      0x439a42a8, 0x0d2c, 0x4505, {0xbe, 0x83, 0xf7, 0x9b, 0x2a, 0x05, 0xd5, 0xc4}};
  // MF_E_NO_MORE_TYPES past the last type.
  virtual HRESULT GetAvailableDeviceMediaType(DWORD stream, DWORD index, IMFMediaType **type) = 0;
  // Call this after the initialised event, when the formats are known, and before StartPreview. A
  // type that is not offered is refused and leaves the earlier choice in place.
  virtual HRESULT SetCurrentDeviceMediaType(DWORD stream, IMFMediaType *type) = 0;
};

class IMFCaptureSink : public IUnknown {
public:
  static constexpr IID kIid = {
      0x72d6135b, 0x35e9, 0x412c, {0xb9, 0x26, 0xfd, 0x52, 0x65, 0xf2, 0xa8, 0x85}};
  virtual HRESULT AddStream(DWORD source_stream, IMFMediaType *type, IMFAttributes *attributes,
                            DWORD *sink_stream) = 0;
};

class IMFCapturePreviewSink : public IMFCaptureSink {
public:
  static constexpr IID kIid = {
      0x77346cfd, 0x5b49, 0x4d73, {0xac, 0xe0, 0x5b, 0x52, 0xa8, 0x59, 0xf2, 0xe0}};
  // Must be set before StartPreview. A sink set during a preview is used from the next start.
  virtual HRESULT SetCustomSink(IMFMediaSink *sink) = 0;
};

class IMFCaptureEngineOnEventCallback : public IUnknown {
public:
  static constexpr IID kIid = {
      0xaeda51c0, 0x9025, 0x4983, {0x90, 0x12, 0xde, 0x59, 0x7b, 0x88, 0xb0, 0x89}};
  // Runs on the engine's single worker thread, so time spent here delays later starts and stops.
  // An event kept after the call needs its own reference.
  virtual HRESULT OnEvent(IMFMediaEvent *event) = 0;
};

class IMFCaptureEngine : public IUnknown {
public:
  static constexpr IID kIid = {
      0xa6bba433, 0x176b, 0x48b2, {0xb3, 0x75, 0x53, 0xaa, 0x03, 0x47, 0x32, 0x07}};
  // Events come on the engine's own thread.
  virtual HRESULT Initialize(IMFCaptureEngineOnEventCallback *callback, IMFAttributes *attributes,
                             IUnknown *audio_source, IUnknown *video_source) = 0;
  // Only queues the request; success or failure arrives at the callback.
  virtual HRESULT StartPreview() = 0;
  virtual HRESULT StopPreview() = 0;
  virtual HRESULT GetSink(MF_CAPTURE_ENGINE_SINK_TYPE type, IMFCaptureSink **sink) = 0;
  // The returned object holds a reference to the engine, so the engine lives at least until it is
  // released.
  virtual HRESULT GetSource(IMFCaptureSource **source) = 0;
};

class IMFCaptureEngineClassFactory : public IUnknown {
public:
  static constexpr IID kIid = {
      0x8f02d140, 0x56fc, 0x4302, {0xa7, 0x05, 0x3a, 0x97, 0xc7, 0x8b, 0xe7, 0x79}};
  // Accepts only CLSID_MFCaptureEngine and otherwise answers E_INVALIDARG with a null result.
  virtual HRESULT CreateInstance(const CLSID &clsid, const IID &iid, void **out) = 0;
};

// The entry points of the two libraries, as the platform record resolves them.
using MFCreateAttributesFunction = HRESULT (*)(IMFAttributes **, UINT32);
using MFCreateDeviceSourceActivateFunction = HRESULT (*)(IMFAttributes *, IMFActivate **);
using MFStartupFunction = HRESULT (*)(UINT32, DWORD);
using MFShutdownFunction = HRESULT (*)();
using MFCreateMediaTypeFunction = HRESULT (*)(IMFMediaType **);
using MFPutWorkItem2Function = HRESULT (*)(DWORD, LONG, IMFAsyncCallback *, IUnknown *);
using MFAllocateSerialWorkQueueFunction = HRESULT (*)(DWORD, DWORD *);
using MFCreateEventQueueFunction = HRESULT (*)(IMFMediaEventQueue **);
using MFUnlockWorkQueueFunction = HRESULT (*)(DWORD);

namespace media_foundation {

// The entry points "mf.dll" and "Mfplat.dll" export; both libraries are registered with the
// library loader by every user of this header.
FARPROC MfEntryPoint(const char *name);
// Covers all the table's names except MFCreateDeviceSourceActivate, which is found only through
// mf.dll.
FARPROC MfplatEntryPoint(const char *name);
// An inline variable is a single object however many units include this header, so the
// registration runs once during start-up. The second call is reached only because RegisterLibrary
// answers true.
inline const bool kLibrariesRegistered = kernel32::RegisterLibrary("mf.dll", &MfEntryPoint) &&
                                         kernel32::RegisterLibrary("Mfplat.dll", &MfplatEntryPoint);

// Names the libraries that fail to load, for tests of the loading rules; empty = none.
void SetMissingLibrary(const char *name);
// Names one entry point that cannot be resolved; empty = none.
void SetMissingEntryPoint(const char *name);
// Creates the capture-engine class factory (the in-process class id
// CLSID_MFCaptureEngineClassFactory); REGDB_E_CLASSNOTREG-like failure for other ids.
HRESULT CreateInstance(const CLSID &clsid, IUnknown *outer, DWORD context, const IID &iid,
                       void **out);
// The Windows version the layer reports, from the TELVO_WINDOWS_VERSION variable ("major.minor",
// default 10.0).
void WindowsVersion(int *major, int *minor);

} // namespace media_foundation

#endif // PLATFORM_MEDIA_FOUNDATION_MFAPI_H_
