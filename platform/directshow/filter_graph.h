// The filter graph: the filters added to it, direct connections between their pins, and the
// media control that moves every filter to running, paused or stopped (the sink end first when
// starting, the source end first when stopping). Control calls from one thread.
#ifndef PLATFORM_DIRECTSHOW_FILTER_GRAPH_H_
#define PLATFORM_DIRECTSHOW_FILTER_GRAPH_H_

#include <atomic>
#include <vector>

#include "platform/directshow/dshow.h"

namespace directshow {

class FilterGraph : public IGraphBuilder, public IMediaControl {
public:
  FilterGraph() = default;

  HRESULT QueryInterface(const IID &iid, void **out) override;
  uint32_t AddRef() override { return ++references_; }
  uint32_t Release() override;

  HRESULT AddFilter(IBaseFilter *filter, const wchar_t *name) override;
  // Disconnects the filter's pins from their peers before letting it go.
  HRESULT RemoveFilter(IBaseFilter *filter) override;
  HRESULT ConnectDirect(IPin *output, IPin *input, const AM_MEDIA_TYPE *type) override;
  HRESULT Disconnect(IPin *pin) override;

  HRESULT Run() override;
  HRESULT Pause() override;
  HRESULT Stop() override;

private:
  ~FilterGraph();

  std::atomic<uint32_t> references_{0};
  // In the order added: sources before the filters they feed.
  std::vector<IBaseFilter *> filters_;
};

} // namespace directshow

#endif // PLATFORM_DIRECTSHOW_FILTER_GRAPH_H_
