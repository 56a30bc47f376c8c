/*
 * Wraps a cache file's stream so that destroying the wrapper closes the file first and then
 * reports the release to the cache.
 */
#include "base/disk_cache_adapter.h"

#include "base/disk_cache.h"

namespace talk_base {

DiskCacheAdapter::DiskCacheAdapter(const DiskCache *cache, const std::string &id, size_t index,
                                   StreamInterface *stream)
    : StreamAdapterInterface(stream), cache_(cache), id_(id), index_(index) {}

DiskCacheAdapter::~DiskCacheAdapter() {
  Close();
  cache_->ReleaseResource(id_, index_);
}

} // namespace talk_base
