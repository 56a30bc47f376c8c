// The HTTP message records: headers with their merge rules and a body stream, in request and
// response forms, and the exchange pair the client works on. Used on one thread at a time.
#ifndef BASE_HTTP_DATA_H_
#define BASE_HTTP_DATA_H_

#include <map>
#include <memory>
#include <string>

#include "base/http_common.h"
#include "base/stream_interface.h"

namespace talk_base {

enum HeaderCombine {
  HC_YES = 0,  // join an existing entry with ","
  HC_NO = 1,   // always add another entry
  HC_AUTO = 2, // add for the challenge and cookie headers, join for every other
  HC_REPLACE = 3,
  HC_NEW = 4, // only when no entry of the name exists
};

struct CaseInsensitiveLess {
  bool operator()(const std::string &a, const std::string &b) const;
};

class HttpData {
public:
  typedef std::multimap<std::string, std::string, CaseInsensitiveLess> HeaderMap;
  typedef HeaderMap::const_iterator const_iterator;
  typedef HeaderMap::iterator iterator;

  HttpData();
  HttpData(const HttpData &) = delete;
  HttpData &operator=(const HttpData &) = delete;
  virtual ~HttpData();

  // Writes the start line (no CR LF) and returns the count of characters written, truncated
  // to fit `size - 1`.
  virtual size_t formatStartLine(char *buffer, size_t size) const = 0;
  virtual HttpError parseStartLine(const char *line, size_t length) = 0;

  void MergeHeader(const std::string &name, const std::string &value, HeaderCombine combine);
  void SetHeader(HttpHeader header, const std::string &value, bool overwrite = true);
  void SetHeader(const std::string &name, const std::string &value, bool overwrite = true);
  void AddHeader(const std::string &name, const std::string &value) {
    MergeHeader(name, value, HC_AUTO);
  }
  void ClearHeader(HttpHeader header);
  void ClearHeader(const std::string &name);
  bool HasHeader(HttpHeader header, std::string *value) const;
  bool HasHeader(const std::string &name, std::string *value) const;

  const_iterator begin() const { return headers_.begin(); }
  const_iterator end() const { return headers_.end(); }
  iterator begin() { return headers_.begin(); }
  iterator end() { return headers_.end(); }
  const_iterator begin(const std::string &name) const { return headers_.lower_bound(name); }
  const_iterator end(const std::string &name) const { return headers_.upper_bound(name); }

  // Removes every header and, with `release_document`, deletes the document.
  virtual void clear(bool release_document);

  HttpVersion version;
  std::unique_ptr<StreamInterface> document;

private:
  // Wipes the values (they may hold credentials) before the entries go.
  void EraseHeaders(HeaderMap::iterator first, HeaderMap::iterator last);
  HeaderMap::const_iterator FindFirst(const std::string &name) const;

  HeaderMap headers_;
};

class HttpRequestData : public HttpData {
public:
  HttpRequestData() : verb(HV_GET) {}

  size_t formatStartLine(char *buffer, size_t size) const override;
  HttpError parseStartLine(const char *line, size_t length) override;

  // The request's absolute URI: the path when it already is one, else built from "Host".
  // False for CONNECT and when no host is known.
  bool getAbsoluteUri(std::string *uri) const;

  HttpVerb verb;
  std::string path;
};

class HttpResponseData : public HttpData {
public:
  HttpResponseData() : scode(500) {}

  // Also sets the status to 500 and empties the message.
  void clear(bool release_document) override;
  size_t formatStartLine(char *buffer, size_t size) const override;
  HttpError parseStartLine(const char *line, size_t length) override;

  uint32_t scode;
  std::string message;
};

struct HttpExchange {
  HttpRequestData request;
  HttpResponseData response;
};

// Keep-alive of a response: "Proxy-Connection", else "Connection", equal to "Keep-Alive";
// without either, true unless the version is 1.0.
bool HttpShouldKeepAlive(const HttpResponseData &response);

} // namespace talk_base

#endif // BASE_HTTP_DATA_H_
