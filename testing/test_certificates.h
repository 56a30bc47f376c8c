// Certificates made for a test with openssl in a temporary folder: a test CA, a server
// certificate it signs for "localhost" only, and a second, unrelated CA. Test thread
// only.
#ifndef TESTING_TEST_CERTIFICATES_H_
#define TESTING_TEST_CERTIFICATES_H_

#include <string>

#include "testing/temp_folder.h"

namespace talk_base {

class TestCertificates {
public:
  static bool Available();
  // False when openssl failed.
  bool Make();

  std::string ca() const { return folder_.path() + "ca.pem"; }
  std::string other_ca() const { return folder_.path() + "other-ca.pem"; }
  std::string server_certificate() const { return folder_.path() + "server.pem"; }
  std::string server_key() const { return folder_.path() + "server.key"; }

private:
  TempFolder folder_;
};

} // namespace talk_base

#endif // TESTING_TEST_CERTIFICATES_H_
