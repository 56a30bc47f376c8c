// The server side of an HTTP "Negotiate" exchange for tests: checks the client's tokens with
// GSS-API against the service keytab the Kerberos library is pointed at, and answers with the
// server's token. One exchange per object. Test thread only.
#ifndef TESTING_NEGOTIATE_ACCEPTOR_H_
#define TESTING_NEGOTIATE_ACCEPTOR_H_

#include <gssapi/gssapi.h>

#include <string>

namespace talk_base {

class NegotiateAcceptor {
public:
  enum class Result { Complete, ContinueNeeded, Refused };

  NegotiateAcceptor() = default;
  NegotiateAcceptor(const NegotiateAcceptor &) = delete;
  NegotiateAcceptor &operator=(const NegotiateAcceptor &) = delete;
  ~NegotiateAcceptor();

  // `authorization` is the client's header value, "Negotiate <base64 token>".
  Result Accept(const std::string &authorization);
  // The challenge to send back ("Negotiate <base64 token>"), when the server has a token.
  const std::string &challenge() const { return challenge_; }
  // The authenticated client principal, once complete.
  const std::string &client_name() const { return client_name_; }
  // GSS-API's reason for the last refusal.
  const std::string &error() const { return error_; }

private:
  gss_ctx_id_t context_ = GSS_C_NO_CONTEXT;
  std::string challenge_;
  std::string client_name_;
  std::string error_;
};

} // namespace talk_base

#endif // TESTING_NEGOTIATE_ACCEPTOR_H_
