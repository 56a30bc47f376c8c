// A real squid on 127.0.0.1 as an HTTP proxy that demands Basic or Digest authentication of
// one user (files made in a temporary folder). Test thread only.
#ifndef TESTING_SQUID_PROXY_H_
#define TESTING_SQUID_PROXY_H_

#include <string>

#include "testing/server_process.h"
#include "testing/temp_folder.h"

namespace talk_base {

class SquidProxy {
public:
  enum class Auth { Basic, Digest };

  SquidProxy(Auth auth, const std::string &user, const std::string &password);
  static bool Available();

  // False (with the reason in `error()`) when squid did not start.
  bool Start();
  int port() const { return port_; }
  const std::string &error() const { return error_; }
  // Squid's own log, for failure messages.
  std::string Log() const;

private:
  Auth auth_;
  std::string user_;
  std::string password_;
  TempFolder folder_;
  ServerProcess process_;
  int port_ = 0;
  std::string error_;
};

} // namespace talk_base

#endif // TESTING_SQUID_PROXY_H_
