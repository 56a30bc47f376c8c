/*
 * Answers entry-point names for the two Media Foundation libraries from one table, each name only
 * under the library it belongs to. Two settings behind a shared lock let tests hide a whole
 * library, through the loader, or one entry point, inside the lookup. Besides the table's
 * functions it creates the capture engine's class factory, the first step towards an engine, and
 * reads the reported Windows version from the environment.
 */
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>

#include "platform/media_foundation/attribute_store.h"
#include "platform/media_foundation/capture_engine.h"
#include "platform/media_foundation/mfapi.h"
#include "platform/media_foundation/work_queues.h"

namespace {

constexpr char kWindowsVersionVariable[] = "TELVO_WINDOWS_VERSION";

// Guards both names below. It may be held while the library registry's lock is taken, so code
// holding the registry lock must not take this one.
std::mutex &SettingsLock() {
  static std::mutex lock;
  return lock;
}
std::string &MissingLibrary() {
  static std::string name;
  return name;
}
std::string &MissingEntryPoint() {
  static std::string name;
  return name;
}

std::atomic<int> &Startups() {
  static std::atomic<int> count{0};
  return count;
}

HRESULT CreateAttributes(IMFAttributes **attributes, UINT32) {
  if (attributes == nullptr)
    return E_POINTER;
  *attributes = new media_foundation::AttributeStore<IMFAttributes>();
  return S_OK;
}

HRESULT CreateMediaType(IMFMediaType **type) {
  if (type == nullptr)
    return E_POINTER;
  *type = new media_foundation::MediaType();
  return S_OK;
}

HRESULT Startup(UINT32 version, DWORD) {
  // The version has to be exactly MF_VERSION; a different one is refused and not counted.
  if (version != MF_VERSION)
    return E_INVALIDARG;
  ++Startups();
  return S_OK;
}

HRESULT Shutdown() {
  --Startups();
  return S_OK;
}

// The functions are stored under one generic pointer type. A caller must cast the pointer back to
// the matching type from mfapi.h before calling it.
struct EntryPoint {
  const char *name;
  bool from_mf; // else from Mfplat
  FARPROC function;
};
const EntryPoint kEntryPoints[] = {
    {"MFCreateAttributes", false, reinterpret_cast<FARPROC>(&CreateAttributes)},
    {"MFCreateDeviceSourceActivate", true,
     reinterpret_cast<FARPROC>(&media_foundation::CreateDeviceSourceActivate)},
    {"MFStartup", false, reinterpret_cast<FARPROC>(&Startup)},
    {"MFShutdown", false, reinterpret_cast<FARPROC>(&Shutdown)},
    {"MFCreateMediaType", false, reinterpret_cast<FARPROC>(&CreateMediaType)},
    {"MFPutWorkItem2", false, reinterpret_cast<FARPROC>(&media_foundation::PutWorkItem)},
    {"MFAllocateSerialWorkQueue", false,
     reinterpret_cast<FARPROC>(&media_foundation::AllocateSerialWorkQueue)},
    {"MFCreateEventQueue", false, reinterpret_cast<FARPROC>(&media_foundation::CreateEventQueue)},
    {"MFUnlockWorkQueue", false, reinterpret_cast<FARPROC>(&media_foundation::UnlockWorkQueue)},
};

// Names compare with letter case. Asking mf.dll for "MFStartup" gives null, because that row
// belongs to Mfplat.
FARPROC Lookup(const char *name, bool from_mf) {
  {
    // The lock covers only the setting; the table is constant and needs none.
    std::lock_guard<std::mutex> hold(SettingsLock());
    if (MissingEntryPoint() == name)
      return nullptr;
  }
  for (const EntryPoint &entry : kEntryPoints)
    if (entry.from_mf == from_mf && std::strcmp(entry.name, name) == 0)
      return entry.function;
  return nullptr;
}

} // namespace

namespace media_foundation {

FARPROC MfEntryPoint(const char *name) { return Lookup(name, true); }

FARPROC MfplatEntryPoint(const char *name) { return Lookup(name, false); }

void SetMissingLibrary(const char *name) {
  std::lock_guard<std::mutex> hold(SettingsLock());
  // The previously hidden library is restored before the new one is hidden, so at most one is
  // missing through this setting. Handles loaded earlier keep resolving entry points, since only
  // loading checks availability.
  if (!MissingLibrary().empty())
    kernel32::SetLibraryAvailable(MissingLibrary().c_str(), true);
  MissingLibrary() = name != nullptr ? name : "";
  if (!MissingLibrary().empty())
    kernel32::SetLibraryAvailable(MissingLibrary().c_str(), false);
}

void SetMissingEntryPoint(const char *name) {
  std::lock_guard<std::mutex> hold(SettingsLock());
  MissingEntryPoint() = name != nullptr ? name : "";
}

HRESULT CreateInstance(const CLSID &clsid, IUnknown *outer, DWORD, const IID &iid, void **out) {
  if (out == nullptr)
    return E_POINTER;
  *out = nullptr;
  // Aggregation is not supported, so an outer object is refused.
  if (outer != nullptr)
    return E_INVALIDARG;
  if (clsid != CLSID_MFCaptureEngineClassFactory)
    return HRESULT(0x80040154);
  CaptureEngineFactory *factory = new CaptureEngineFactory();
  const HRESULT hr = factory->QueryInterface(iid, out);
  // Leaves the caller's reference as the only one, or destroys the factory if the interface was
  // not available.
  factory->Release();
  return hr;
}

// The defaults are written first and replaced only when the whole setting has been read: "6.1"
// gives 6 and 1, "11" gives 11 and 0, while "6.x", "abc" and "101" all leave 10 and 0.
void WindowsVersion(int *major, int *minor) {
  *major = 10;
  *minor = 0;
  const char *setting = std::getenv(kWindowsVersionVariable);
  if (setting == nullptr)
    return;
  char *end = nullptr;
  const long read_major = std::strtol(setting, &end, 10);
  if (end == setting || read_major < 0 || read_major > 100)
    return;
  long read_minor = 0;
  // Text after the minor number is ignored, so "6.1.5" reads as 6.1.
  if (*end == '.') {
    const char *minor_text = end + 1;
    read_minor = std::strtol(minor_text, &end, 10);
    if (end == minor_text || read_minor < 0 || read_minor > 100)
      return;
  }
  *major = static_cast<int>(read_major);
  *minor = static_cast<int>(read_minor);
}

} // namespace media_foundation
