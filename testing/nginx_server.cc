#include "testing/nginx_server.h"

#include <sys/stat.h>

namespace talk_base {
namespace {

constexpr char kNginx[] = "/usr/sbin/nginx";

} // namespace

bool NginxServer::Available() { return ServerProcess::Exists(kNginx); }

bool NginxServer::AddFile(const std::string &relative, const std::string &contents) {
  mkdir((folder_.path() + "www").c_str(), 0755);
  const size_t slash = relative.rfind('/');
  if (slash != std::string::npos)
    mkdir((folder_.path() + "www/" + relative.substr(0, slash)).c_str(), 0755);
  return folder_.WriteFile("www/" + relative, contents);
}

void NginxServer::EnableTls(const std::string &certificate, const std::string &key) {
  certificate_ = certificate;
  key_ = key;
}

bool NginxServer::Start() {
  const std::string dir = folder_.path();
  mkdir((dir + "www").c_str(), 0755);
  port_ = ServerProcess::FreePort();
  std::string tls;
  if (!certificate_.empty()) {
    tls_port_ = ServerProcess::FreePort();
    tls = "    listen 127.0.0.1:" + std::to_string(tls_port_) + " ssl;\n" + "    ssl_certificate " +
          certificate_ + ";\n    ssl_certificate_key " + key_ + ";\n";
  }
  const std::string config =
      "daemon off;\nmaster_process off;\nworker_processes 1;\npid " + dir + "nginx.pid;\n" +
      "error_log " + dir + "error.log warn;\n" + "events { worker_connections 64; }\n" +
      "http {\n  access_log off;\n  default_type text/plain;\n  keepalive_requests 10000;\n" +
      "  client_body_temp_path " + dir + "body;\n  proxy_temp_path " + dir + "proxy;\n" +
      "  fastcgi_temp_path " + dir + "fastcgi;\n  uwsgi_temp_path " + dir + "uwsgi;\n" +
      "  scgi_temp_path " + dir + "scgi;\n" +
      "  server {\n    listen 127.0.0.1:" + std::to_string(port_) + ";\n" + tls + "    root " +
      dir + "www;\n" + "    location = /redirect { return 302 /hello.txt; }\n" +
      "    location = /see-other { return 303 /hello.txt; }\n" +
      "    location = /loop { return 302 /loop; }\n" +
      "    location = /connection { return 200 \"$connection\"; }\n" +
      "    location /ssi/ { ssi on; ssi_types text/plain; }\n" + "  }\n}\n";
  if (!folder_.WriteFile("nginx.conf", config))
    return false;
  return process_.Start({kNginx, "-p", dir, "-c", dir + "nginx.conf"}, port_, dir + "stderr.log");
}

std::string NginxServer::Log() const {
  return folder_.ReadFile("stderr.log") + folder_.ReadFile("error.log");
}

} // namespace talk_base
