/*
 * Keeps a counted list of filters and passes graph-wide commands on to them one at a time. Adding
 * a filter takes a reference and tells it which graph it joined. Removing one stops it, unhooks
 * its pins and gives the reference back, and destruction drains the list through that same
 * removal. Running walks the list backwards, while pausing and stopping walk it forwards.
 */
#include "platform/directshow/filter_graph.h"

#include <algorithm>

namespace directshow {

FilterGraph::~FilterGraph() {
  while (!filters_.empty())
    RemoveFilter(filters_.back());
}

HRESULT FilterGraph::QueryInterface(const IID &iid, void **out) {
  if (out == nullptr)
    return E_POINTER;
  // COM compares objects by their IUnknown pointer, so that request must get the same base each
  // time; here it is the IGraphBuilder one.
  if (iid == IID_IUnknown || iid == IGraphBuilder::kIid || iid == IFilterGraph::kIid) {
    *out = static_cast<IGraphBuilder *>(this);
  } else if (iid == IMediaControl::kIid) {
    *out = static_cast<IMediaControl *>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

uint32_t FilterGraph::Release() {
  // The count starts at 0, so an owner must take a reference before giving one back. The local
  // copy is returned because the member is gone after the delete.
  const uint32_t left = --references_;
  if (left == 0)
    delete this;
  return left;
}

HRESULT FilterGraph::AddFilter(IBaseFilter *filter, const wchar_t *name) {
  if (filter == nullptr)
    return E_POINTER;
  if (std::find(filters_.begin(), filters_.end(), filter) != filters_.end())
    return E_FAIL;
  filter->AddRef();
  filters_.push_back(filter);
  return filter->JoinFilterGraph(this, name);
}

HRESULT FilterGraph::RemoveFilter(IBaseFilter *filter) {
  auto found = std::find(filters_.begin(), filters_.end(), filter);
  if (found == filters_.end())
    return VFW_E_NOT_FOUND;
  filters_.erase(found);
  filter->Stop();
  IEnumPins *pins = nullptr;
  if (SUCCEEDED(filter->EnumPins(&pins))) {
    IPin *pin = nullptr;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
      IPin *peer = nullptr;
      // ConnectedTo hands over a counted peer, hence its Release. Each end keeps its own
      // connection, so both are disconnected.
      if (pin->ConnectedTo(&peer) == S_OK) {
        peer->Disconnect();
        peer->Release();
      }
      pin->Disconnect();
      pin->Release();
    }
    pins->Release();
  }
  filter->JoinFilterGraph(nullptr, nullptr);
  filter->Release();
  return S_OK;
}

HRESULT FilterGraph::ConnectDirect(IPin *output, IPin *input, const AM_MEDIA_TYPE *type) {
  if (output == nullptr || input == nullptr)
    return E_POINTER;
  return output->Connect(input, type);
}

HRESULT FilterGraph::Disconnect(IPin *pin) {
  if (pin == nullptr)
    return E_POINTER;
  return pin->Disconnect();
}

HRESULT FilterGraph::Run() {
  HRESULT result = S_OK;
  for (auto filter = filters_.rbegin(); filter != filters_.rend(); ++filter) {
    const HRESULT hr = (*filter)->Run(0);
    // A failure does not end the walk; the last failing result is returned.
    if (FAILED(hr))
      result = hr;
  }
  return result;
}

HRESULT FilterGraph::Pause() {
  HRESULT result = S_OK;
  for (IBaseFilter *filter : filters_) {
    const HRESULT hr = filter->Pause();
    if (FAILED(hr))
      result = hr;
  }
  return result;
}

HRESULT FilterGraph::Stop() {
  HRESULT result = S_OK;
  for (IBaseFilter *filter : filters_) {
    const HRESULT hr = filter->Stop();
    if (FAILED(hr))
      result = hr;
  }
  return result;
}

} // namespace directshow
