#include "testing/squid_proxy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace talk_base {
namespace {

constexpr char kSquid[] = "/usr/sbin/squid";
constexpr char kBasicHelper[] = "/usr/lib/squid/basic_ncsa_auth";
constexpr char kDigestHelper[] = "/usr/lib/squid/digest_file_auth";

// The crypt(3) MD5 form that basic_ncsa_auth reads, made by htpasswd.
std::string HtpasswdLine(const std::string &user, const std::string &password) {
  const std::string command = "htpasswd -nbm '" + user + "' '" + password + "'";
  std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe)
    return std::string();
  char line[512];
  if (!fgets(line, sizeof(line), pipe.get()))
    return std::string();
  return line;
}

} // namespace

SquidProxy::SquidProxy(Auth auth, const std::string &user, const std::string &password)
    : auth_(auth), user_(user), password_(password) {}

bool SquidProxy::Available() {
  return ServerProcess::Exists(kSquid) && ServerProcess::Exists(kBasicHelper) &&
         ServerProcess::Exists(kDigestHelper) && ServerProcess::Exists("htpasswd");
}

bool SquidProxy::Start() {
  const std::string dir = folder_.path();
  port_ = ServerProcess::FreePort();
  std::string auth_lines;
  if (auth_ == Auth::Basic) {
    const std::string line = HtpasswdLine(user_, password_);
    if (line.empty() || !folder_.WriteFile("passwd", line)) {
      error_ = "htpasswd failed";
      return false;
    }
    auth_lines = "auth_param basic program " + std::string(kBasicHelper) + " " + dir +
                 "passwd\nauth_param basic realm telvo\n";
  } else {
    if (!folder_.WriteFile("passwd", user_ + ":" + password_ + "\n")) {
      error_ = "cannot write the password file";
      return false;
    }
    auth_lines = "auth_param digest program " + std::string(kDigestHelper) + " " + dir +
                 "passwd\nauth_param digest realm telvo\n";
  }
  const std::string config = "http_port 127.0.0.1:" + std::to_string(port_) + "\n" + auth_lines +
                             "acl authenticated proxy_auth REQUIRED\n"
                             "http_access allow authenticated\n"
                             "http_access deny all\n"
                             "cache deny all\n"
                             "cache_mem 4 MB\n"
                             "shutdown_lifetime 0 seconds\n"
                             "pid_filename " +
                             dir +
                             "squid.pid\n"
                             "cache_log " +
                             dir +
                             "cache.log\n"
                             "access_log " +
                             dir +
                             "access.log\n"
                             "coredump_dir " +
                             dir + "\n";
  if (!folder_.WriteFile("squid.conf", config)) {
    error_ = "cannot write squid.conf";
    return false;
  }
  // Squid drops to its own user, which must read the files and write its logs.
  chmod(dir.c_str(), 0777);
  for (const char *file : {"passwd", "squid.conf"})
    chmod((dir + file).c_str(), 0644);
  // Squid names its shared-memory segments after the service name: a name of our own per
  // instance keeps proxies started side by side (parallel tests) from colliding.
  const std::string service_name = "telvo" + std::to_string(getpid()) + "p" + std::to_string(port_);
  if (!process_.Start({kSquid, "-N", "-n", service_name, "-f", dir + "squid.conf"}, port_,
                      dir + "stderr.log")) {
    error_ = "squid did not start: " + Log();
    return false;
  }
  return true;
}

std::string SquidProxy::Log() const {
  return folder_.ReadFile("stderr.log") + folder_.ReadFile("cache.log");
}

} // namespace talk_base
