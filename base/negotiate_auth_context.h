// The state of a multi-leg "Negotiate" or "NTLM" exchange: the provider's credential and
// context handles, the legs answered so far, and whether the caller's own credentials were
// used. One thread.
#ifndef BASE_NEGOTIATE_AUTH_CONTEXT_H_
#define BASE_NEGOTIATE_AUTH_CONTEXT_H_

#include <cstddef>

#include "base/http_auth.h"
#include "platform/sspi/sspi.h"

namespace talk_base {

class NegotiateAuthContext : public HttpAuthContext {
public:
  static constexpr size_t kMaxSteps = 10;

  NegotiateAuthContext(const std::string &scheme, const CredHandle &credentials,
                       const CtxtHandle &context);
  // Deletes the security context, then frees the credentials.
  ~NegotiateAuthContext() override;

  CredHandle credentials;
  CtxtHandle context;
  size_t steps = 0;
  bool specified_credentials = false;
};

} // namespace talk_base

#endif // BASE_NEGOTIATE_AUTH_CONTEXT_H_
