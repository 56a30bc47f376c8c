/*
 * Maps increasing ids to shared objects under one lock, counting plugin references apart from the
 * shared_ptr owners. Add starts the count at 1, and the Release that brings it to 0 drops the
 * entry.
 */
#include "platform/pepper_browser/resource_table.h"

namespace pepper_browser {

PP_Resource ResourceTable::Add(std::shared_ptr<HostResource> resource) {
  std::lock_guard<std::mutex> hold(lock_);
  const PP_Resource id = next_id_++;
  entries_[id] = Entry{std::move(resource), 1};
  return id;
}

void ResourceTable::AddRef(PP_Resource id) {
  std::lock_guard<std::mutex> hold(lock_);
  auto found = entries_.find(id);
  if (found != entries_.end())
    ++found->second.references;
}

void ResourceTable::Release(PP_Resource id) {
  // Declared before the guard, so it is destroyed after the unlock; a destructor that runs
  // callbacks into this table would otherwise deadlock.
  std::shared_ptr<HostResource> last; // destroyed outside the lock
  std::lock_guard<std::mutex> hold(lock_);
  auto found = entries_.find(id);
  if (found == entries_.end() || --found->second.references > 0)
    return;
  last = std::move(found->second.resource);
  entries_.erase(found);
}

std::shared_ptr<HostResource> ResourceTable::Find(PP_Resource id) {
  std::lock_guard<std::mutex> hold(lock_);
  auto found = entries_.find(id);
  return found == entries_.end() ? nullptr : found->second.resource;
}

size_t ResourceTable::size() {
  std::lock_guard<std::mutex> hold(lock_);
  return entries_.size();
}

} // namespace pepper_browser
