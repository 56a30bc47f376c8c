#include "platform/pepper/resource.h"

#include "platform/pepper/module.h"

namespace pp {
namespace {

void AddRef(PP_Resource resource) {
  Module *module = Module::Get();
  if (resource && module && module->core())
    module->core()->AddRefResource(resource);
}

void Release(PP_Resource resource) {
  Module *module = Module::Get();
  if (resource && module && module->core())
    module->core()->ReleaseResource(resource);
}

} // namespace

Resource::Resource(PP_Resource resource) : resource_(resource) { AddRef(resource_); }

Resource::Resource(const Resource &other) : resource_(other.resource_) { AddRef(resource_); }

Resource &Resource::operator=(const Resource &other) {
  if (this != &other) {
    AddRef(other.resource_);
    Release(resource_);
    resource_ = other.resource_;
  }
  return *this;
}

Resource::~Resource() { Release(resource_); }

} // namespace pp
