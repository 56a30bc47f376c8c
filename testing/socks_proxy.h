// A real SOCKS5 proxy (microsocks) on 127.0.0.1 that demands one user name and password.
// Test thread only.
#ifndef TESTING_SOCKS_PROXY_H_
#define TESTING_SOCKS_PROXY_H_

#include <string>

#include "testing/server_process.h"
#include "testing/temp_folder.h"

namespace talk_base {

class SocksProxy {
public:
  SocksProxy(const std::string &user, const std::string &password);
  static bool Available();

  bool Start();
  int port() const { return port_; }

private:
  std::string user_;
  std::string password_;
  TempFolder folder_;
  ServerProcess process_;
  int port_ = 0;
};

} // namespace talk_base

#endif // TESTING_SOCKS_PROXY_H_
