// A host resource held by reference; copying takes another reference. Any thread.
#ifndef PLATFORM_PEPPER_RESOURCE_H_
#define PLATFORM_PEPPER_RESOURCE_H_

#include "platform/pepper/c_types.h"

namespace pp {

class Resource {
public:
  Resource() = default;
  Resource(const Resource &other);
  Resource &operator=(const Resource &other);
  virtual ~Resource();

  bool is_null() const { return resource_ == 0; }
  PP_Resource pp_resource() const { return resource_; }

protected:
  struct PassRef {};
  // Takes a reference of its own.
  explicit Resource(PP_Resource resource);
  // Adopts the reference the host handed out.
  Resource(PassRef, PP_Resource resource) : resource_(resource) {}

private:
  PP_Resource resource_ = 0;
};

} // namespace pp

#endif // PLATFORM_PEPPER_RESOURCE_H_
