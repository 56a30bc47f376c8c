#include "platform/directshow/dshow.h"

#include <cstdlib>

#include "platform/directshow/device_enumerator.h"
#include "platform/directshow/filter_graph.h"

HRESULT OleCreatePropertyFrame(HWND, UINT, UINT, const wchar_t *, ULONG, IUnknown **, ULONG, GUID *,
                               DWORD, DWORD, void *) {
  return E_NOTIMPL;
}

DWORD GetUserDefaultLCID() { return 0x0409; }

void *CoTaskMemAlloc(size_t bytes) { return std::malloc(bytes); }

void CoTaskMemFree(void *memory) { std::free(memory); }

namespace directshow {

HRESULT CreateInstance(const CLSID &clsid, IUnknown *outer, DWORD, const IID &iid, void **out) {
  if (out == nullptr)
    return E_POINTER;
  *out = nullptr;
  if (outer != nullptr)
    return E_INVALIDARG;
  IUnknown *object = nullptr;
  if (clsid == CLSID_SystemDeviceEnum) {
    object = new DeviceEnumerator();
  } else if (clsid == CLSID_FilterGraph) {
    auto *graph = new FilterGraph();
    graph->AddRef();
    object = static_cast<IGraphBuilder *>(graph);
  } else {
    return REGDB_E_CLASSNOTREG_DS;
  }
  const HRESULT hr = object->QueryInterface(iid, out);
  object->Release();
  return hr;
}

} // namespace directshow
