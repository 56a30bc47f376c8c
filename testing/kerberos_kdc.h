// A real MIT Kerberos KDC on 127.0.0.1 with a free port and a realm of its own, made in a
// temporary folder: user principals with passwords, service principals with a keytab, and
// kinit into a ticket cache of the test's own. Test thread only.
#ifndef TESTING_KERBEROS_KDC_H_
#define TESTING_KERBEROS_KDC_H_

#include <string>
#include <vector>

#include "testing/server_process.h"
#include "testing/temp_folder.h"

namespace talk_base {

class KerberosKdc {
public:
  static constexpr const char *kRealm = "TELVO.TEST";

  KerberosKdc() = default;
  static bool Available();

  // Makes the realm's database and starts the KDC; false (reason in `error()`) on failure.
  bool Start();
  bool AddUser(const std::string &name, const std::string &password);
  // A principal such as "HTTP/localhost" with a random key, written to `service_keytab()`.
  bool AddService(const std::string &principal);
  // Gets a ticket-granting ticket for the user into `ticket_cache()`.
  bool Kinit(const std::string &name);

  // Points this process's Kerberos library at the realm (configuration, ticket cache and
  // acceptor keytab), so nothing reaches the system's realms.
  void UseInThisProcess() const;

  int port() const { return port_; }
  std::string ticket_cache() const { return folder_.path() + "ccache"; }
  std::string service_keytab() const { return folder_.path() + "service.keytab"; }
  const std::string &error() const { return error_; }
  std::string Log() const;

private:
  // Runs a Kerberos administration tool with the realm's configuration.
  bool RunTool(const std::vector<std::string> &argv);
  bool Admin(const std::string &query);

  TempFolder folder_;
  ServerProcess process_;
  int port_ = 0;
  std::string error_;
};

} // namespace talk_base

#endif // TESTING_KERBEROS_KDC_H_
