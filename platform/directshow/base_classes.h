// The DirectShow base classes a filter of our own builds on: the filter lock, a media type that
// owns its format block, the base filter with its state changes, and the base pins with their
// connection handling and the checks a sample passes on receipt. Pins delegate their reference
// counts to their filter. Control calls take the filter lock; samples arrive on the upstream
// filter's streaming thread.
#ifndef PLATFORM_DIRECTSHOW_BASE_CLASSES_H_
#define PLATFORM_DIRECTSHOW_BASE_CLASSES_H_

#include <atomic>
#include <mutex>

#include "platform/directshow/dshow.h"

class CCritSec {
public:
  void Lock() { mutex_.lock(); }
  void Unlock() { mutex_.unlock(); }

private:
  std::recursive_mutex mutex_;
};

class CAutoLock {
public:
  explicit CAutoLock(CCritSec *lock) : lock_(lock) { lock_->Lock(); }
  ~CAutoLock() { lock_->Unlock(); }
  CAutoLock(const CAutoLock &) = delete;
  CAutoLock &operator=(const CAutoLock &) = delete;

private:
  CCritSec *lock_;
};

class CMediaType : public AM_MEDIA_TYPE {
public:
  CMediaType();
  CMediaType(const AM_MEDIA_TYPE &other);
  CMediaType(const CMediaType &other);
  CMediaType &operator=(const AM_MEDIA_TYPE &other);
  CMediaType &operator=(const CMediaType &other);
  ~CMediaType();

  const GUID *Type() const { return &majortype; }
  const GUID *Subtype() const { return &subtype; }
  const GUID *FormatType() const { return &formattype; }
  BYTE *Format() const { return pbFormat; }
  ULONG FormatLength() const { return cbFormat; }
  void SetType(const GUID *type) { majortype = *type; }
  void SetSubtype(const GUID *type) { subtype = *type; }
  void SetFormatType(const GUID *type) { formattype = *type; }
  void SetTemporalCompression(BOOL compressed) { bTemporalCompression = compressed; }
  void SetSampleSize(ULONG bytes);
  // A zeroed block of `bytes`; null when it cannot be had.
  BYTE *AllocFormatBuffer(ULONG bytes);
  void ResetFormatBuffer();
};

class CBasePin;

class CBaseFilter : public IBaseFilter {
public:
  CBaseFilter(const wchar_t *name, CCritSec *lock, const CLSID &clsid);
  virtual ~CBaseFilter() = default;

  HRESULT QueryInterface(const IID &iid, void **out) override;
  uint32_t AddRef() override { return ++references_; }
  uint32_t Release() override;

  HRESULT EnumPins(IEnumPins **pins) override;
  HRESULT Stop() override;
  HRESULT Pause() override;
  HRESULT Run(REFERENCE_TIME start) override;
  HRESULT GetState(DWORD timeout_ms, FILTER_STATE *state) override;
  HRESULT JoinFilterGraph(IFilterGraph *graph, const wchar_t *name) override;

  virtual int GetPinCount() = 0;
  virtual CBasePin *GetPin(int n) = 0;
  bool IsActive() const { return m_State != State_Stopped; }
  bool IsStopped() const { return m_State == State_Stopped; }

protected:
  FILTER_STATE m_State = State_Stopped;
  CCritSec *m_pLock;
  IFilterGraph *m_pGraph = nullptr;
  CLSID m_clsid;

private:
  std::atomic<uint32_t> references_{0};
};

class CBasePin : public IPin {
public:
  CBasePin(const wchar_t *name, CBaseFilter *filter, CCritSec *lock, PIN_DIRECTION direction);
  virtual ~CBasePin();

  HRESULT QueryInterface(const IID &iid, void **out) override;
  uint32_t AddRef() override { return m_pFilter->AddRef(); }
  uint32_t Release() override { return m_pFilter->Release(); }

  HRESULT Connect(IPin *receiver, const AM_MEDIA_TYPE *type) override;
  HRESULT ReceiveConnection(IPin *connector, const AM_MEDIA_TYPE *type) override;
  HRESULT Disconnect() override;
  HRESULT ConnectedTo(IPin **pin) override;
  HRESULT QueryDirection(PIN_DIRECTION *direction) override;
  HRESULT QueryAccept(const AM_MEDIA_TYPE *type) override;

  virtual HRESULT CheckMediaType(const CMediaType *type) = 0;
  // VFW_S_NO_MORE_ITEMS past the last type.
  virtual HRESULT GetMediaType(int position, CMediaType *type);
  virtual HRESULT SetMediaType(const CMediaType *type);
  virtual HRESULT CompleteConnect(IPin *receiver);
  virtual HRESULT BreakConnect();
  virtual HRESULT Active() { return S_OK; }
  virtual HRESULT Inactive() { return S_OK; }

  bool IsConnected() const { return m_Connected != nullptr; }
  IPin *GetConnected() const { return m_Connected; }

protected:
  HRESULT AttemptConnection(IPin *receiver, const CMediaType *type);

  CBaseFilter *m_pFilter;
  CCritSec *m_pLock;
  PIN_DIRECTION m_dir;
  IPin *m_Connected = nullptr;
  CMediaType m_mt;
};

class CBaseInputPin : public CBasePin, public IMemInputPin {
public:
  CBaseInputPin(const wchar_t *name, CBaseFilter *filter, CCritSec *lock, HRESULT *result,
                const wchar_t *pin_name);

  HRESULT QueryInterface(const IID &iid, void **out) override;
  uint32_t AddRef() override { return CBasePin::AddRef(); }
  uint32_t Release() override { return CBasePin::Release(); }

  // The checks every sample passes: the filter is not stopped and the pin is connected.
  HRESULT Receive(IMediaSample *sample) override;
};

#endif // PLATFORM_DIRECTSHOW_BASE_CLASSES_H_
