#include "testing/stat_service.h"

#include <sstream>

namespace talk_base {
namespace {

constexpr char kNginx[] = "/usr/sbin/nginx";
constexpr char kSchemaDir[] = "/libvoip/src/call_stat/pb/";

bool UrlAlphabetOnly(const std::string &text) {
  return !text.empty() && text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                 "0123456789-_") == std::string::npos;
}

std::string Protoc(const std::string &message, const std::string &schema,
                   const std::string &source_dir) {
  return "protoc --decode=voip_stat_proto." + message + " -I " + source_dir + " " + source_dir +
         kSchemaDir + schema;
}

} // namespace

StatUpload DecodeStatUpload(const std::string &uri, const std::string &source_dir) {
  StatUpload upload;
  const std::string head = "/vpstat?id=";
  const size_t data_at = head.size() + 16 + 6;
  if (uri.compare(0, head.size(), head) != 0 || uri.size() <= data_at ||
      uri.compare(head.size() + 16, 6, "&data=") != 0)
    return upload;
  const std::string id = uri.substr(head.size(), 16);
  std::string data = uri.substr(data_at);
  if (id.find_first_not_of("0123456789abcdef") != std::string::npos || !UrlAlphabetOnly(data))
    return upload;
  data.append((4 - data.size() % 4) % 4, '=');
  TempFolder work;
  work.WriteFile("data.txt", data);
  work.WriteFile("key.txt", id + id + id + id + id);
  const std::string dir = work.path();
  const std::string script = "key=$(sha256sum < " + dir + "key.txt | cut -c1-64) && " +
                             "basenc --base64url -d < " + dir + "data.txt | " +
                             "openssl enc -d -aes-256-cbc -K $key -iv " +
                             std::string(32, '0') + " | " +
                             Protoc("VoipStatPublishRequest", "publish_req.proto", source_dir) +
                             " > " + dir + "decoded.txt";
  if (!ServerProcess::Run({"/bin/sh", "-c", script}, dir + "tools.log"))
    return upload;
  upload.id = id;
  upload.decoded = work.ReadFile("decoded.txt");
  for (size_t at = upload.decoded.find("\nrecords {"); at != std::string::npos;
       at = upload.decoded.find("\nrecords {", at + 1))
    ++upload.records;
  return upload;
}

std::string DecodeStatBackup(const std::string &path, const std::string &source_dir) {
  TempFolder work;
  const std::string script = Protoc("BackupFile", "backup_file.proto", source_dir) + " < " + path +
                             " > " + work.path() + "decoded.txt";
  if (!ServerProcess::Run({"/bin/sh", "-c", script}, work.path() + "tools.log"))
    return "";
  return work.ReadFile("decoded.txt");
}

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
