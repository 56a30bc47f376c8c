#include "testing/test_certificates.h"

#include <cstdlib>

#include "testing/server_process.h"

namespace talk_base {

bool TestCertificates::Available() { return ServerProcess::Exists("openssl"); }

bool TestCertificates::Make() {
  const std::string dir = folder_.path();
  const std::string quiet = " >/dev/null 2>&1";
  const std::string commands[] = {
      "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=telvo-test-ca -keyout " + dir +
          "ca.key -out " + dir + "ca.pem",
      "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=other-ca -keyout " + dir +
          "other-ca.key -out " + dir + "other-ca.pem",
      "openssl req -newkey rsa:2048 -nodes -subj /CN=localhost -keyout " + dir +
          "server.key -out " + dir + "server.csr",
      "printf 'subjectAltName=DNS:localhost\\n' > " + dir + "san.ext",
      "openssl x509 -req -days 2 -in " + dir + "server.csr -CA " + dir + "ca.pem -CAkey " + dir +
          "ca.key -CAcreateserial -extfile " + dir + "san.ext -out " + dir + "server.pem",
  };
  for (const std::string &command : commands) {
    if (system((command + quiet).c_str()) != 0)
      return false;
  }
  return true;
}

} // namespace talk_base
