// Attribute stores, media types, media events and activation objects: one keyed store of
// 32-bit, 64-bit, GUID and text values under a lock, so that any thread may read or write.
#ifndef PLATFORM_MEDIA_FOUNDATION_ATTRIBUTE_STORE_H_
#define PLATFORM_MEDIA_FOUNDATION_ATTRIBUTE_STORE_H_

#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "platform/media_foundation/mfapi.h"

namespace media_foundation {

// Orders keys by their raw bytes. The order means nothing to callers, but it is strict and stable,
// which is all the map needs.
struct GuidLess {
  bool operator()(const GUID &a, const GUID &b) const { return std::memcmp(&a, &b, sizeof a) < 0; }
};

// The store behind each attribute interface `Interface` (IMFAttributes or one derived from it).
template <class Interface> class AttributeStore : public ComObject<Interface> {
public:
  // Also answers IMFAttributes, which `Interface` derives from.
  HRESULT QueryInterface(const IID &iid, void **out) override {
    if (out != nullptr && iid == IMFAttributes::kIid) {
      // The reference is counted before the pointer goes out; the caller owns it and has to
      // release it.
      this->AddRef();
      *out = static_cast<Interface *>(this);
      return S_OK;
    }
    return ComObject<Interface>::QueryInterface(iid, out);
  }

  HRESULT GetUINT32(const GUID &key, UINT32 *value) override {
    // The reader runs only for a key that is present with the matching kind, so on failure the
    // caller's variable keeps its old value.
    return Get(key, Kind::kUint32, [&](const Value &v) { *value = static_cast<UINT32>(v.number); });
  }
  HRESULT GetUINT64(const GUID &key, UINT64 *value) override {
    return Get(key, Kind::kUint64, [&](const Value &v) { *value = v.number; });
  }
  HRESULT GetGUID(const GUID &key, GUID *value) override {
    return Get(key, Kind::kGuid, [&](const Value &v) { *value = v.guid; });
  }
  HRESULT GetString(const GUID &key, std::wstring *value) override {
    return Get(key, Kind::kText, [&](const Value &v) { *value = v.text; });
  }
  HRESULT SetUINT32(const GUID &key, UINT32 value) override {
    // The value widens into the shared 64-bit field and the kind remembers its width. A key
    // written here and read with GetUINT64 therefore answers E_INVALIDARG, not a widened number.
    return Set(key, Value{Kind::kUint32, value, GUID_NULL, {}});
  }
  HRESULT SetUINT64(const GUID &key, UINT64 value) override {
    return Set(key, Value{Kind::kUint64, value, GUID_NULL, {}});
  }
  HRESULT SetGUID(const GUID &key, const GUID &value) override {
    return Set(key, Value{Kind::kGuid, 0, value, {}});
  }
  HRESULT SetString(const GUID &key, const wchar_t *value) override {
    // Constructing a std::wstring from a null pointer is undefined, so null is refused before the
    // Value is built.
    if (value == nullptr)
      return E_POINTER;
    return Set(key, Value{Kind::kText, 0, GUID_NULL, value});
  }
  HRESULT CopyAllItems(IMFAttributes *destination) override {
    if (destination == nullptr)
      return E_POINTER;
    // Works from a snapshot, so this store's lock is free while the destination takes its own.
    // That allows a store to be copied onto itself, and two stores to be copied into each other
    // from two threads, without deadlock.
    std::map<GUID, Value, GuidLess> copy;
    {
      std::lock_guard<std::mutex> hold(lock_);
      copy = values_;
    }
    for (const auto &[key, value] : copy) {
      switch (value.kind) {
      case Kind::kUint32:
        // Nothing is lost in the narrowing, because this kind is only stored by SetUINT32.
        destination->SetUINT32(key, static_cast<UINT32>(value.number));
        break;
      case Kind::kUint64:
        destination->SetUINT64(key, value.number);
        break;
      case Kind::kGuid:
        destination->SetGUID(key, value.guid);
        break;
      case Kind::kText:
        destination->SetString(key, value.text.c_str());
        break;
      }
    }
    return S_OK;
  }

protected:
  virtual ~AttributeStore() = default;

private:
  // Tells which field of a Value is meaningful: number for the two integer kinds, guid or text for
  // the others.
  enum class Kind { kUint32, kUint64, kGuid, kText };
  struct Value {
    Kind kind;
    UINT64 number;
    GUID guid;
    std::wstring text;
  };
  // Separates a missing key (MF_E_ATTRIBUTENOTFOUND) from one stored under another kind
  // (E_INVALIDARG). The reader is called with the lock held, so it must not call back into this
  // store.
  template <class Reader> HRESULT Get(const GUID &key, Kind kind, Reader read) {
    std::lock_guard<std::mutex> hold(lock_);
    auto found = values_.find(key);
    if (found == values_.end())
      return MF_E_ATTRIBUTENOTFOUND;
    if (found->second.kind != kind)
      return E_INVALIDARG;
    read(found->second);
    return S_OK;
  }
  HRESULT Set(const GUID &key, Value value) {
    std::lock_guard<std::mutex> hold(lock_);
    // Replaces the whole Value, so setting an existing key may also change its kind.
    values_[key] = std::move(value);
    return S_OK;
  }

  // Guards values_ in every read, write and snapshot.
  std::mutex lock_;
  std::map<GUID, Value, GuidLess> values_;
};

class MediaType : public AttributeStore<IMFMediaType> {};
class Activate : public AttributeStore<IMFActivate> {};

// An event is filled in by its constructor and not changed afterwards, so its getters read the
// four fields without a lock. The inherited attribute store still uses its own.
class MediaEvent : public AttributeStore<IMFMediaEvent> {
public:
  MediaEvent(MediaEventType type, const GUID &extended, HRESULT status, const PROPVARIANT *value)
      : type_(type), extended_(extended), status_(status) {
    // A null value is allowed and leaves value_ as it was default-initialised; the capture
    // engine's notifications use this.
    if (value != nullptr)
      value_ = *value;
  }
  HRESULT GetType(MediaEventType *type) override {
    *type = type_;
    return S_OK;
  }
  HRESULT GetExtendedType(GUID *type) override {
    *type = extended_;
    return S_OK;
  }
  HRESULT GetStatus(HRESULT *status) override {
    *status = status_;
    return S_OK;
  }
  HRESULT GetValue(PROPVARIANT *value) override {
    *value = value_;
    return S_OK;
  }

private:
  MediaEventType type_;
  GUID extended_;
  HRESULT status_;
  PROPVARIANT value_;
};

} // namespace media_foundation

#endif // PLATFORM_MEDIA_FOUNDATION_ATTRIBUTE_STORE_H_
