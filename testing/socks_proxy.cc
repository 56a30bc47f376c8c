#include "testing/socks_proxy.h"

namespace talk_base {

SocksProxy::SocksProxy(const std::string &user, const std::string &password)
    : user_(user), password_(password) {}

bool SocksProxy::Available() { return ServerProcess::Exists("microsocks"); }

bool SocksProxy::Start() {
  port_ = ServerProcess::FreePort();
  return process_.Start(
      {"microsocks", "-i", "127.0.0.1", "-p", std::to_string(port_), "-u", user_, "-P", password_},
      port_, folder_.path() + "microsocks.log");
}

} // namespace talk_base
