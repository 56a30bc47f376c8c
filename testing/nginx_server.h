// A real nginx on 127.0.0.1 serving a folder of fixture files made by the test, with a
// redirect, a redirect loop, a chunked (server-side include) reply and a location naming the
// connection; optionally also over TLS with a given certificate. Test thread only.
#ifndef TESTING_NGINX_SERVER_H_
#define TESTING_NGINX_SERVER_H_

#include <string>

#include "testing/server_process.h"
#include "testing/temp_folder.h"

namespace talk_base {

class NginxServer {
public:
  NginxServer() = default;
  static bool Available();

  // Writes a file below the served root.
  bool AddFile(const std::string &relative, const std::string &contents);
  // Serve TLS on a second port with these PEM files.
  void EnableTls(const std::string &certificate, const std::string &key);

  bool Start();
  int port() const { return port_; }
  int tls_port() const { return tls_port_; }
  std::string Log() const;

private:
  TempFolder folder_;
  ServerProcess process_;
  int port_ = 0;
  int tls_port_ = 0;
  std::string certificate_;
  std::string key_;
};

} // namespace talk_base

#endif // TESTING_NGINX_SERVER_H_
