// A real nginx on 127.0.0.1 standing in for the call statistics service: it answers
// "/vpstat" with a chosen status (or closes without answering) and logs every request URI, one a
// line. Test thread only.
#ifndef TESTING_STAT_SERVICE_H_
#define TESTING_STAT_SERVICE_H_

#include <cstddef>
#include <string>
#include <vector>

#include "testing/server_process.h"
#include "testing/temp_folder.h"

namespace talk_base {

// A logged upload decoded by the standard tools alone (sha256sum, basenc, openssl, protoc) with
// the schemas under `source_dir`: its upload id, protoc's text of the request and the number of
// records in it. Empty when any tool refuses it.
struct StatUpload {
  std::string id;
  std::string decoded;
  size_t records = 0;
};
StatUpload DecodeStatUpload(const std::string &uri, const std::string &source_dir);
// protoc's text of a statistics backup file; empty when it does not decode.
std::string DecodeStatBackup(const std::string &path, const std::string &source_dir);

class StatService {
public:
  // 0 closes the connection without an answer.
  explicit StatService(int status = 200) : status_(status) {}
  static bool Available();
  bool Start();
  int port() const { return port_; }
  // The request URIs logged so far, oldest first.
  std::vector<std::string> RequestUris() const;
  std::string Log() const;

private:
  int status_;
  TempFolder folder_;
  ServerProcess process_;
  int port_ = 0;
};

} // namespace talk_base

#endif // TESTING_STAT_SERVICE_H_
