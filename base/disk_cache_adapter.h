// A cache file opened for one stream of one resource: owns the file and tells the cache when
// it is released. Same thread as the cache.
#ifndef BASE_DISK_CACHE_ADAPTER_H_
#define BASE_DISK_CACHE_ADAPTER_H_

#include <string>

#include "base/stream_adapter_interface.h"

namespace talk_base {

class DiskCache;

class DiskCacheAdapter : public StreamAdapterInterface {
public:
  DiskCacheAdapter(const DiskCache *cache, const std::string &id, size_t index,
                   StreamInterface *stream);
  ~DiskCacheAdapter() override;

private:
  const DiskCache *cache_;
  std::string id_;
  size_t index_;
};

} // namespace talk_base

#endif // BASE_DISK_CACHE_ADAPTER_H_
