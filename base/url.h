// An HTTP or HTTPS URL split into secure flag, host, port, path and query. A plain value.
#ifndef BASE_URL_H_
#define BASE_URL_H_

#include <cstdint>
#include <string>

namespace talk_base {

class Url {
public:
  Url() { Clear(); }
  // Parses "http://" or "https://" (any case); any other text gives the cleared URL.
  explicit Url(const std::string &text);
  // Secure exactly when `port` is 443.
  Url(const std::string &host, uint16_t port, const std::string &full_path);

  // Empty host, path "/", empty query, port 80, not secure.
  void Clear();
  // Splits at the first '?': the path before it ("/" when empty), the query from it.
  void SetFullPath(const std::string &full_path);

  const std::string &host() const { return host_; }
  const std::string &path() const { return path_; }
  const std::string &query() const { return query_; }
  uint16_t port() const { return port_; }
  bool secure() const { return secure_; }

  // The host, with ":port" unless the port is the scheme's default.
  std::string Address() const;
  std::string Text() const;

private:
  std::string host_;
  std::string path_;
  std::string query_;
  uint16_t port_;
  bool secure_;
};

} // namespace talk_base

#endif // BASE_URL_H_
