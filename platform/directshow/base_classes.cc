/*
 * Provides the common ground of DirectShow filters: media types that own their format block, a
 * filter that passes state changes to its pins, and pins that agree on a type. Connect tries one
 * or several types through AttemptConnection, which calls ReceiveConnection on the other pin; both
 * sides check and store the type, take a reference on the peer and finish in CompleteConnect.
 * State changes and connections run under the lock given to the constructor.
 */
#include "platform/directshow/base_classes.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class PinEnumerator : public ComObject<IEnumPins> {
public:
  // Holds a reference on the filter so that its pins can still be listed after the caller has let
  // the filter go.
  explicit PinEnumerator(CBaseFilter *filter) : filter_(filter) { filter_->AddRef(); }
  ~PinEnumerator() { filter_->Release(); }
  // Each pin handed out carries a reference for the caller to release. Asked for 3 with 2 pins
  // left, it gives 2 and returns S_FALSE.
  HRESULT Next(ULONG count, IPin **pins, ULONG *fetched) override {
    ULONG given = 0;
    while (given < count && position_ < filter_->GetPinCount()) {
      IPin *pin = filter_->GetPin(position_++);
      pin->AddRef();
      pins[given++] = pin;
    }
    if (fetched != nullptr)
      *fetched = given;
    return given == count ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    position_ = 0;
    return S_OK;
  }

private:
  CBaseFilter *filter_;
  int position_ = 0;
};

} // namespace

// The block must come from malloc or calloc. Clearing the pointers makes a second call harmless.
void FreeMediaType(AM_MEDIA_TYPE &type) {
  std::free(type.pbFormat);
  type.pbFormat = nullptr;
  type.cbFormat = 0;
  if (type.pUnk != nullptr) {
    type.pUnk->Release();
    type.pUnk = nullptr;
  }
}

void DeleteMediaType(AM_MEDIA_TYPE *type) {
  if (type == nullptr)
    return;
  FreeMediaType(*type);
  std::free(type);
}

// Overwrites the target without freeing it, so a target that owns something must go through
// FreeMediaType first, as operator= does.
HRESULT CopyMediaType(AM_MEDIA_TYPE *target, const AM_MEDIA_TYPE *source) {
  *target = *source;
  // After the struct copy both types point at one block; unless this is cleared, it could be freed
  // twice.
  target->pbFormat = nullptr;
  target->cbFormat = 0;
  if (source->cbFormat != 0 && source->pbFormat != nullptr) {
    target->pbFormat = static_cast<BYTE *>(std::malloc(source->cbFormat));
    if (target->pbFormat == nullptr)
      return E_OUTOFMEMORY;
    std::memcpy(target->pbFormat, source->pbFormat, source->cbFormat);
    target->cbFormat = source->cbFormat;
  }
  if (target->pUnk != nullptr)
    target->pUnk->AddRef();
  return S_OK;
}

AM_MEDIA_TYPE *CreateMediaType(const AM_MEDIA_TYPE *source) {
  auto *type = static_cast<AM_MEDIA_TYPE *>(std::calloc(1, sizeof(AM_MEDIA_TYPE)));
  if (type == nullptr)
    return nullptr;
  if (source != nullptr && FAILED(CopyMediaType(type, source))) {
    std::free(type);
    return nullptr;
  }
  return type;
}

BYTE *AllocFormatBuffer(AM_MEDIA_TYPE *type, ULONG bytes) {
  std::free(type->pbFormat);
  type->pbFormat = static_cast<BYTE *>(std::calloc(1, bytes));
  type->cbFormat = type->pbFormat != nullptr ? bytes : 0;
  return type->pbFormat;
}

CMediaType::CMediaType() : AM_MEDIA_TYPE{} { bFixedSizeSamples = 1; }

CMediaType::CMediaType(const AM_MEDIA_TYPE &other) : AM_MEDIA_TYPE{} {
  CopyMediaType(this, &other);
}

CMediaType::CMediaType(const CMediaType &other) : AM_MEDIA_TYPE{} { CopyMediaType(this, &other); }

CMediaType &CMediaType::operator=(const AM_MEDIA_TYPE &other) {
  // Assigning to itself would free the block before copying it.
  if (&other != this) {
    FreeMediaType(*this);
    CopyMediaType(this, &other);
  }
  return *this;
}

CMediaType &CMediaType::operator=(const CMediaType &other) {
  // The cast selects the AM_MEDIA_TYPE overload; without it this operator would call itself
  // forever.
  return *this = static_cast<const AM_MEDIA_TYPE &>(other);
}

CMediaType::~CMediaType() { FreeMediaType(*this); }

void CMediaType::SetSampleSize(ULONG bytes) {
  lSampleSize = bytes;
  bFixedSizeSamples = bytes != 0;
}

BYTE *CMediaType::AllocFormatBuffer(ULONG bytes) { return ::AllocFormatBuffer(this, bytes); }

void CMediaType::ResetFormatBuffer() { FreeMediaType(*this); }

CBaseFilter::CBaseFilter(const wchar_t *, CCritSec *lock, const CLSID &clsid)
    : m_pLock(lock), m_clsid(clsid) {}

HRESULT CBaseFilter::QueryInterface(const IID &iid, void **out) {
  if (out == nullptr)
    return E_POINTER;
  if (iid == IID_IUnknown || iid == IBaseFilter::kIid) {
    AddRef();
    *out = static_cast<IBaseFilter *>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

uint32_t CBaseFilter::Release() {
  // Kept in a local because references_ is gone once the object deletes itself.
  const uint32_t left = --references_;
  if (left == 0)
    delete this;
  return left;
}

HRESULT CBaseFilter::EnumPins(IEnumPins **pins) {
  if (pins == nullptr)
    return E_POINTER;
  *pins = new PinEnumerator(this);
  return S_OK;
}

// Pins are told while m_State still has its old value and the lock is held, so Inactive must not
// wait for a thread that needs this lock. It also reaches pins that Pause skipped as unconnected.
HRESULT CBaseFilter::Stop() {
  CAutoLock hold(m_pLock);
  if (m_State != State_Stopped)
    for (int n = 0; n < GetPinCount(); ++n)
      GetPin(n)->Inactive();
  m_State = State_Stopped;
  return S_OK;
}

HRESULT CBaseFilter::Pause() {
  CAutoLock hold(m_pLock);
  // Coming from running, the pins have been through this already and only the state changes.
  if (m_State == State_Stopped)
    for (int n = 0; n < GetPinCount(); ++n)
      if (GetPin(n)->IsConnected())
        GetPin(n)->Active();
  m_State = State_Paused;
  return S_OK;
}

HRESULT CBaseFilter::Run(REFERENCE_TIME) {
  CAutoLock hold(m_pLock);
  if (m_State == State_Stopped) {
    // Pause activates the pins and takes the lock again, so the lock must let its holder re-enter.
    HRESULT hr = Pause();
    if (FAILED(hr))
      return hr;
  }
  m_State = State_Running;
  return S_OK;
}

HRESULT CBaseFilter::GetState(DWORD, FILTER_STATE *state) {
  if (state == nullptr)
    return E_POINTER;
  *state = m_State;
  return S_OK;
}

HRESULT CBaseFilter::JoinFilterGraph(IFilterGraph *graph, const wchar_t *) {
  CAutoLock hold(m_pLock);
  // No AddRef: the graph holds references on its filters, and one back would keep both alive.
  m_pGraph = graph;
  return S_OK;
}

CBasePin::CBasePin(const wchar_t *, CBaseFilter *filter, CCritSec *lock, PIN_DIRECTION direction)
    : m_pFilter(filter), m_pLock(lock), m_dir(direction) {}

CBasePin::~CBasePin() {
  if (m_Connected != nullptr)
    m_Connected->Release();
}

HRESULT CBasePin::QueryInterface(const IID &iid, void **out) {
  if (out == nullptr)
    return E_POINTER;
  if (iid == IID_IUnknown || iid == IPin::kIid) {
    AddRef();
    *out = static_cast<IPin *>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT CBasePin::AttemptConnection(IPin *receiver, const CMediaType *type) {
  // S_FALSE counts as success for FAILED, so the comparison with S_OK is what turns such a refusal
  // away.
  if (CheckMediaType(type) != S_OK)
    return VFW_E_TYPE_NOT_ACCEPTED;
  HRESULT hr = SetMediaType(type);
  if (FAILED(hr))
    return hr;
  hr = receiver->ReceiveConnection(this, type);
  if (FAILED(hr))
    return hr;
  // Set before CompleteConnect so that an override finds the peer.
  m_Connected = receiver;
  m_Connected->AddRef();
  hr = CompleteConnect(receiver);
  if (FAILED(hr)) {
    // The receiver has already recorded this pin and would answer VFW_E_ALREADY_CONNECTED to the
    // next try.
    receiver->Disconnect();
    m_Connected->Release();
    m_Connected = nullptr;
  }
  return hr;
}

HRESULT CBasePin::Connect(IPin *receiver, const AM_MEDIA_TYPE *type) {
  CAutoLock hold(m_pLock);
  if (receiver == nullptr)
    return E_POINTER;
  if (m_Connected != nullptr)
    return VFW_E_ALREADY_CONNECTED;
  if (type != nullptr && type->majortype != GUID_NULL) {
    const CMediaType wanted(*type);
    return AttemptConnection(receiver, &wanted);
  }
  // Tries this pin's own types in order until the receiver takes one. The loop otherwise ends only
  // when GetMediaType stops returning S_OK, as the base version does at position 0, so an override
  // must end its list.
  for (int position = 0;; ++position) {
    CMediaType offered;
    if (GetMediaType(position, &offered) != S_OK)
      return VFW_E_NO_ACCEPTABLE_TYPES;
    if (SUCCEEDED(AttemptConnection(receiver, &offered)))
      return S_OK;
  }
}

// Called from the connector's AttemptConnection before that pin has set its own m_Connected, so
// during CompleteConnect here the connector still counts as unconnected.
HRESULT CBasePin::ReceiveConnection(IPin *connector, const AM_MEDIA_TYPE *type) {
  CAutoLock hold(m_pLock);
  if (connector == nullptr || type == nullptr)
    return E_POINTER;
  if (m_Connected != nullptr)
    return VFW_E_ALREADY_CONNECTED;
  const CMediaType offered(*type);
  if (CheckMediaType(&offered) != S_OK)
    return VFW_E_TYPE_NOT_ACCEPTED;
  HRESULT hr = SetMediaType(&offered);
  if (FAILED(hr))
    return hr;
  m_Connected = connector;
  m_Connected->AddRef();
  return CompleteConnect(connector);
}

HRESULT CBasePin::Disconnect() {
  CAutoLock hold(m_pLock);
  if (m_Connected == nullptr)
    return S_FALSE;
  // BreakConnect runs while m_Connected is still set. Only this side is undone; the peer needs its
  // own Disconnect.
  BreakConnect();
  m_Connected->Release();
  m_Connected = nullptr;
  return S_OK;
}

HRESULT CBasePin::ConnectedTo(IPin **pin) {
  if (pin == nullptr)
    return E_POINTER;
  *pin = m_Connected;
  if (m_Connected == nullptr)
    return VFW_E_NOT_CONNECTED;
  m_Connected->AddRef();
  return S_OK;
}

HRESULT CBasePin::QueryDirection(PIN_DIRECTION *direction) {
  if (direction == nullptr)
    return E_POINTER;
  *direction = m_dir;
  return S_OK;
}

HRESULT CBasePin::QueryAccept(const AM_MEDIA_TYPE *type) {
  const CMediaType offered(*type);
  return CheckMediaType(&offered) == S_OK ? S_OK : S_FALSE;
}

HRESULT CBasePin::GetMediaType(int, CMediaType *) { return VFW_S_NO_MORE_ITEMS; }

HRESULT CBasePin::SetMediaType(const CMediaType *type) {
  m_mt = *type;
  return S_OK;
}

HRESULT CBasePin::CompleteConnect(IPin *) { return S_OK; }

HRESULT CBasePin::BreakConnect() { return S_OK; }

CBaseInputPin::CBaseInputPin(const wchar_t *name, CBaseFilter *filter, CCritSec *lock,
                             HRESULT *result, const wchar_t *)
    : CBasePin(name, filter, lock, PINDIR_INPUT) {
  if (result != nullptr)
    *result = S_OK;
}

HRESULT CBaseInputPin::QueryInterface(const IID &iid, void **out) {
  if (out != nullptr && iid == IMemInputPin::kIid) {
    AddRef();
    *out = static_cast<IMemInputPin *>(this);
    return S_OK;
  }
  return CBasePin::QueryInterface(iid, out);
}

// Only checks that a sample may arrive; it neither reads nor keeps it, and takes no lock. A
// stopped filter is reported before a missing connection.
HRESULT CBaseInputPin::Receive(IMediaSample *sample) {
  if (sample == nullptr)
    return E_POINTER;
  if (m_pFilter->IsStopped())
    return VFW_E_WRONG_STATE;
  if (!IsConnected())
    return VFW_E_NOT_CONNECTED;
  return S_OK;
}
