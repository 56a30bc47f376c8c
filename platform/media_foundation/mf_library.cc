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

int kMfLibrary = 1;
int kMfplatLibrary = 2;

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
  if (version != MF_VERSION)
    return E_INVALIDARG;
  ++Startups();
  return S_OK;
}

HRESULT Shutdown() {
  --Startups();
  return S_OK;
}

struct EntryPoint {
  const char *name;
  int *library;
  void *function;
};
const EntryPoint kEntryPoints[] = {
    {"MFCreateAttributes", &kMfplatLibrary, reinterpret_cast<void *>(&CreateAttributes)},
    {"MFCreateDeviceSourceActivate", &kMfLibrary,
     reinterpret_cast<void *>(&media_foundation::CreateDeviceSourceActivate)},
    {"MFStartup", &kMfplatLibrary, reinterpret_cast<void *>(&Startup)},
    {"MFShutdown", &kMfplatLibrary, reinterpret_cast<void *>(&Shutdown)},
    {"MFCreateMediaType", &kMfplatLibrary, reinterpret_cast<void *>(&CreateMediaType)},
    {"MFPutWorkItem2", &kMfplatLibrary, reinterpret_cast<void *>(&media_foundation::PutWorkItem)},
    {"MFAllocateSerialWorkQueue", &kMfplatLibrary,
     reinterpret_cast<void *>(&media_foundation::AllocateSerialWorkQueue)},
    {"MFCreateEventQueue", &kMfplatLibrary,
     reinterpret_cast<void *>(&media_foundation::CreateEventQueue)},
    {"MFUnlockWorkQueue", &kMfplatLibrary,
     reinterpret_cast<void *>(&media_foundation::UnlockWorkQueue)},
};

} // namespace

HMODULE LoadLibraryA(const char *name) {
  if (name == nullptr)
    return nullptr;
  {
    std::lock_guard<std::mutex> hold(SettingsLock());
    if (!MissingLibrary().empty() && strcasecmp(name, MissingLibrary().c_str()) == 0)
      return nullptr;
  }
  if (strcasecmp(name, "mf.dll") == 0)
    return &kMfLibrary;
  if (strcasecmp(name, "Mfplat.dll") == 0)
    return &kMfplatLibrary;
  return nullptr;
}

void *GetProcAddress(HMODULE module, const char *name) {
  if (module == nullptr || name == nullptr)
    return nullptr;
  {
    std::lock_guard<std::mutex> hold(SettingsLock());
    if (MissingEntryPoint() == name)
      return nullptr;
  }
  for (const EntryPoint &entry : kEntryPoints)
    if (entry.library == module && std::strcmp(entry.name, name) == 0)
      return entry.function;
  return nullptr;
}

BOOL FreeLibrary(HMODULE module) { return module == &kMfLibrary || module == &kMfplatLibrary; }

namespace media_foundation {

void SetMissingLibrary(const char *name) {
  std::lock_guard<std::mutex> hold(SettingsLock());
  MissingLibrary() = name != nullptr ? name : "";
}

void SetMissingEntryPoint(const char *name) {
  std::lock_guard<std::mutex> hold(SettingsLock());
  MissingEntryPoint() = name != nullptr ? name : "";
}

HRESULT CreateInstance(const CLSID &clsid, IUnknown *outer, DWORD, const IID &iid, void **out) {
  if (out == nullptr)
    return E_POINTER;
  *out = nullptr;
  if (outer != nullptr)
    return E_INVALIDARG;
  if (clsid != CLSID_MFCaptureEngineClassFactory)
    return HRESULT(0x80040154);
  CaptureEngineFactory *factory = new CaptureEngineFactory();
  const HRESULT hr = factory->QueryInterface(iid, out);
  factory->Release();
  return hr;
}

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
