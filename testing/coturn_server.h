// A real TURN/STUN server (coturn) for interop tests: started on 127.0.0.1 with a free UDP port,
// relaying on 127.0.0.1 to loopback peers, long-term credentials made by the test, no TLS, DTLS
// or CLI; stopped in the destructor. Used from the test's thread.
#ifndef TESTING_COTURN_SERVER_H_
#define TESTING_COTURN_SERVER_H_

#include <sys/types.h>

#include <string>
#include <vector>

#include "base/socket_address.h"
#include "testing/temp_folder.h"

namespace talk_base {

class CoturnServer {
public:
  static constexpr char kRealm[] = "telvo.test";
  static constexpr char kUser[] = "telvo";
  static constexpr char kPassword[] = "s3cret-test";

  // `extra_args` go to turnserver after the fixture's own, e.g. "--max-allocate-lifetime=10".
  explicit CoturnServer(std::vector<std::string> extra_args = {});
  ~CoturnServer();
  CoturnServer(const CoturnServer &) = delete;
  CoturnServer &operator=(const CoturnServer &) = delete;

  // False with a reason when the binary is missing (the test skips) or the server did not come up.
  bool Start(std::string *reason);
  static bool Available();

  const SocketAddress &address() const { return address_; }

private:
  bool AnswersBinding() const;

  std::vector<std::string> extra_args_;
  TempFolder folder_;
  SocketAddress address_;
  pid_t pid_ = -1;
};

} // namespace talk_base

#endif // TESTING_COTURN_SERVER_H_
