#include "base/negotiate_auth_context.h"

namespace talk_base {

NegotiateAuthContext::NegotiateAuthContext(const std::string &scheme, const CredHandle &credentials,
                                           const CtxtHandle &context)
    : HttpAuthContext(scheme), credentials(credentials), context(context) {}

NegotiateAuthContext::~NegotiateAuthContext() {
  DeleteSecurityContext(&context);
  FreeCredentialsHandle(&credentials);
}

} // namespace talk_base
