// Answers one authentication challenge of an HTTP server or proxy ("Basic", "Digest", and the
// multi-leg "Negotiate" and "NTLM" through the security support provider) with the text of the
// matching authorization header. State between legs lives in a context the caller keeps. One
// thread at a time.
#ifndef BASE_HTTP_AUTH_H_
#define BASE_HTTP_AUTH_H_

#include <cstddef>
#include <string>

#include "base/crypt_string.h"
#include "base/socket_address.h"

namespace talk_base {

class HttpAuthContext {
public:
  explicit HttpAuthContext(const std::string &scheme) : scheme(scheme) {}
  virtual ~HttpAuthContext() = default;

  std::string scheme; // as the challenge that created the context spelled it
};

enum AuthChallengeResult {
  ACR_RESPONSE = 0,    // the response text is ready to send
  ACR_IGNORE = 1,      // the scheme is not handled, or not the context's
  ACR_CREDENTIALS = 2, // credentials are missing or were refused
  ACR_ERROR = 3,
};

// `context` is null on the first leg; the call may replace it, and the caller deletes whatever
// comes back when the exchange ends.
// On ACR_RESPONSE `response` holds the header value. `scheme` receives the challenge's scheme.
AuthChallengeResult AnswerAuthChallenge(const char *challenge, size_t challenge_length,
                                        const SocketAddress &server, const std::string &method,
                                        const std::string &uri, const std::string &user_name,
                                        const CryptString &password, HttpAuthContext *&context,
                                        std::string &response, std::string &scheme);

} // namespace talk_base

#endif // BASE_HTTP_AUTH_H_
