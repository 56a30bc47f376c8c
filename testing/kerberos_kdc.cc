#include "testing/kerberos_kdc.h"

#include <stdlib.h>

namespace talk_base {
namespace {

constexpr char kKdc[] = "/usr/sbin/krb5kdc";
constexpr char kDatabaseTool[] = "/usr/sbin/kdb5_util";
constexpr char kAdminTool[] = "/usr/sbin/kadmin.local";
constexpr char kKinit[] = "/usr/bin/kinit";

} // namespace

bool KerberosKdc::Available() {
  for (const char *program : {kKdc, kDatabaseTool, kAdminTool, kKinit}) {
    if (!ServerProcess::Exists(program))
      return false;
  }
  return true;
}

bool KerberosKdc::Start() {
  const std::string dir = folder_.path();
  const std::string realm = kRealm;
  port_ = ServerProcess::FreePort();
  const std::string address = "127.0.0.1:" + std::to_string(port_);
  // TCP only (the readiness check is a TCP connect), and no DNS look-ups of any kind.
  const std::string client_config = "[libdefaults]\n"
                                    " default_realm = " +
                                    realm +
                                    "\n"
                                    " dns_lookup_kdc = false\n"
                                    " dns_lookup_realm = false\n"
                                    " dns_uri_lookup = false\n"
                                    " dns_canonicalize_hostname = false\n"
                                    " rdns = false\n"
                                    " udp_preference_limit = 1\n"
                                    "[realms]\n " +
                                    realm + " = {\n  kdc = " + address +
                                    "\n }\n"
                                    "[domain_realm]\n"
                                    " localhost = " +
                                    realm + "\n";
  const std::string kdc_config = "[kdcdefaults]\n"
                                 " kdc_listen = " +
                                 address + "\n kdc_tcp_listen = " + address +
                                 "\n"
                                 "[realms]\n " +
                                 realm + " = {\n  database_name = " + dir +
                                 "principal\n  key_stash_file = " + dir +
                                 "stash\n  acl_file = " + dir +
                                 "kadm5.acl\n }\n"
                                 "[logging]\n"
                                 " kdc = FILE:" +
                                 dir + "kdc.log\n default = FILE:" + dir + "kdc.log\n";
  if (!folder_.WriteFile("krb5.conf", client_config) ||
      !folder_.WriteFile("kdc.conf", kdc_config) || !folder_.WriteFile("kadm5.acl", "")) {
    error_ = "cannot write the realm's configuration";
    return false;
  }
  if (!RunTool({kDatabaseTool, "-r", realm, "-P", "telvo-master-key", "create", "-s"})) {
    error_ = "kdb5_util create failed: " + Log();
    return false;
  }
  if (!process_.Start({"env", "KRB5_CONFIG=" + dir + "krb5.conf",
                       "KRB5_KDC_PROFILE=" + dir + "kdc.conf", kKdc, "-n", "-r", realm},
                      port_, dir + "kdc.out")) {
    error_ = "krb5kdc did not start: " + Log();
    return false;
  }
  return true;
}

bool KerberosKdc::AddUser(const std::string &name, const std::string &password) {
  // The user's keys also go to a keytab, unchanged, so that kinit needs no terminal.
  return Admin("addprinc -pw " + password + " " + name) &&
         Admin("ktadd -k " + folder_.path() + "users.keytab -norandkey " + name);
}

bool KerberosKdc::AddService(const std::string &principal) {
  return Admin("addprinc -randkey " + principal) &&
         Admin("ktadd -k " + service_keytab() + " " + principal);
}

bool KerberosKdc::Kinit(const std::string &name) {
  return RunTool(
      {kKinit, "-k", "-t", folder_.path() + "users.keytab", "-c", "FILE:" + ticket_cache(), name});
}

void KerberosKdc::UseInThisProcess() const {
  setenv("KRB5_CONFIG", (folder_.path() + "krb5.conf").c_str(), 1);
  setenv("KRB5CCNAME", ("FILE:" + ticket_cache()).c_str(), 1);
  setenv("KRB5_KTNAME", ("FILE:" + service_keytab()).c_str(), 1);
  // No client keytab may hand out tickets behind the test's back.
  setenv("KRB5_CLIENT_KTNAME", ("FILE:" + folder_.path() + "no-client.keytab").c_str(), 1);
}

std::string KerberosKdc::Log() const {
  return folder_.ReadFile("tools.log") + folder_.ReadFile("kdc.out") + folder_.ReadFile("kdc.log");
}

bool KerberosKdc::RunTool(const std::vector<std::string> &argv) {
  const std::string dir = folder_.path();
  std::vector<std::string> command = {"env", "KRB5_CONFIG=" + dir + "krb5.conf",
                                      "KRB5_KDC_PROFILE=" + dir + "kdc.conf"};
  command.insert(command.end(), argv.begin(), argv.end());
  return ServerProcess::Run(command, dir + "tools.log");
}

bool KerberosKdc::Admin(const std::string &query) {
  return RunTool({kAdminTool, "-r", kRealm, "-q", query});
}

} // namespace talk_base
