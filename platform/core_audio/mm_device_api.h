// Sound endpoint enumeration: the enumerator, endpoint collections and endpoints, with their
// ids, friendly names and the objects they activate. Interfaces only; any thread.
#ifndef PLATFORM_CORE_AUDIO_MM_DEVICE_API_H_
#define PLATFORM_CORE_AUDIO_MM_DEVICE_API_H_

#include "platform/com/com_base.h"

enum EDataFlow { eRender = 0, eCapture = 1, eAll = 2 };
enum ERole { eConsole = 0, eMultimedia = 1, eCommunications = 2 };
constexpr uint32_t DEVICE_STATE_ACTIVE = 0x1;

constexpr PROPERTYKEY PKEY_Device_FriendlyName = {
    {0xa45c254e, 0xdf1c, 0x4efd, {0x80, 0x20, 0x67, 0xd1, 0x46, 0xa8, 0x50, 0xe0}}, 14};

class IMMDevice : public IUnknown {
public:
  static constexpr IID kIid = {
      0xd666063f, 0x1587, 0x4e43, {0x81, 0xf1, 0xb9, 0x48, 0xe8, 0x07, 0x36, 0x3f}};
  // Creates the object of interface `iid` (IAudioClient, IAudioEndpointVolume,
  // IAudioSessionManager) for this endpoint.
  virtual HRESULT Activate(const IID &iid, uint32_t context, void *params, void **out) = 0;
  virtual HRESULT OpenPropertyStore(uint32_t access, IPropertyStore **out) = 0;
  virtual HRESULT GetId(std::wstring *id) = 0;
};

class IMMDeviceCollection : public IUnknown {
public:
  static constexpr IID kIid = {
      0x0bd7a1be, 0x7a1a, 0x44db, {0x83, 0x97, 0xcc, 0x53, 0x92, 0x38, 0x7b, 0x5e}};
  virtual HRESULT GetCount(uint32_t *count) = 0;
  virtual HRESULT Item(uint32_t index, IMMDevice **out) = 0;
};

class IMMDeviceEnumerator : public IUnknown {
public:
  static constexpr IID kIid = {
      0xa95664d2, 0x9614, 0x4f35, {0xa7, 0x46, 0xde, 0x8d, 0xb6, 0x36, 0x17, 0xe6}};
  virtual HRESULT EnumAudioEndpoints(EDataFlow flow, uint32_t state_mask,
                                     IMMDeviceCollection **out) = 0;
  virtual HRESULT GetDefaultAudioEndpoint(EDataFlow flow, ERole role, IMMDevice **out) = 0;
};

constexpr CLSID CLSID_MMDeviceEnumerator = {
    0xbcde0395, 0xe52f, 0x467c, {0x8e, 0x3d, 0xc4, 0x57, 0x92, 0x91, 0x69, 0x2e}};

// Creates the object of class `clsid` (the endpoint enumerator or the voice-capture DMO) with the
// interface `iid`; REGDB_E_CLASSNOTREG when the system has no such class.
constexpr HRESULT REGDB_E_CLASSNOTREG = HRESULT(0x80040154);
HRESULT CoCreateInstance(const CLSID &clsid, IUnknown *outer, uint32_t context, const IID &iid,
                         void **out);

#endif // PLATFORM_CORE_AUDIO_MM_DEVICE_API_H_
