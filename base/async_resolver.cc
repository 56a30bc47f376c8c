/*
 * Looks a name up on the worker; success replaces it with the first address.
 */
#include "base/async_resolver.h"

namespace talk_base {

void AsyncResolver::DoWork() { result_ = SafeGetHostByName(address_.hostname().c_str(), &error_); }

void AsyncResolver::OnWorkDone() {
  if (result_)
    address_.SetResolvedIP(result_->addresses.front());
}

} // namespace talk_base
