// The host's resources by id, each with the plugin's reference count. Any thread.
#ifndef PLATFORM_PEPPER_BROWSER_RESOURCE_TABLE_H_
#define PLATFORM_PEPPER_BROWSER_RESOURCE_TABLE_H_

#include <map>
#include <memory>
#include <mutex>

#include "platform/pepper/c_types.h"

namespace pepper_browser {

class HostResource {
public:
  virtual ~HostResource() = default;
};

class ResourceTable {
public:
  // A new id holding one reference for the caller.
  PP_Resource Add(std::shared_ptr<HostResource> resource);
  void AddRef(PP_Resource id);
  void Release(PP_Resource id);
  // Ids whose count reached 0 are gone; their objects live while someone else holds them.
  template <class T> std::shared_ptr<T> Get(PP_Resource id) {
    return std::dynamic_pointer_cast<T>(Find(id));
  }
  size_t size();

private:
  struct Entry {
    std::shared_ptr<HostResource> resource;
    int references;
  };
  std::shared_ptr<HostResource> Find(PP_Resource id);

  std::mutex lock_;
  std::map<PP_Resource, Entry> entries_;
  PP_Resource next_id_ = 1;
};

} // namespace pepper_browser

#endif // PLATFORM_PEPPER_BROWSER_RESOURCE_TABLE_H_
