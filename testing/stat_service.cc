#include "testing/stat_service.h"

#include <sstream>

namespace talk_base {
namespace {

constexpr char kNginx[] = "/usr/sbin/nginx";

} // namespace

bool StatService::Available() { return ServerProcess::Exists(kNginx); }

bool StatService::Start() {
  const std::string dir = folder_.path();
  port_ = ServerProcess::FreePort();
  // nginx's 444 closes the connection without a reply.
  const std::string answer = status_ == 0 ? "444" : std::to_string(status_) + " \"ok\"";
  const std::string config =
      "daemon off;\nmaster_process off;\nworker_processes 1;\npid " + dir + "nginx.pid;\n" +
      "error_log " + dir + "error.log warn;\n" + "events { worker_connections 64; }\n" +
      "http {\n  log_format uris '$request_uri';\n  access_log " + dir + "access.log uris;\n" +
      "  large_client_header_buffers 4 64k;\n  default_type text/plain;\n" +
      "  client_body_temp_path " + dir + "body;\n  proxy_temp_path " + dir + "proxy;\n" +
      "  fastcgi_temp_path " + dir + "fastcgi;\n  uwsgi_temp_path " + dir + "uwsgi;\n" +
      "  scgi_temp_path " + dir + "scgi;\n" + "  server {\n    listen 127.0.0.1:" +
      std::to_string(port_) + ";\n    location = /vpstat { return " + answer + "; }\n" +
      "    location / { return 404; }\n  }\n}\n";
  if (!folder_.WriteFile("nginx.conf", config))
    return false;
  return process_.Start({kNginx, "-p", dir, "-c", dir + "nginx.conf"}, port_, dir + "stderr.log");
}

std::vector<std::string> StatService::RequestUris() const {
  std::vector<std::string> uris;
  std::istringstream lines(folder_.ReadFile("access.log"));
  for (std::string line; std::getline(lines, line);)
    if (!line.empty())
      uris.push_back(line);
  return uris;
}

std::string StatService::Log() const {
  return folder_.ReadFile("stderr.log") + folder_.ReadFile("error.log");
}

} // namespace talk_base
