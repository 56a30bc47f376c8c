// Splits a byte stream into the parts of one HTTP/1.x message: start line, header lines, and a
// body sized by "Content-Length", chunked, or running to the end of the connection. Subclasses
// receive the parts. One thread.
#ifndef BASE_HTTP_PARSER_H_
#define BASE_HTTP_PARSER_H_

#include <cstddef>

#include "base/http_common.h"

namespace talk_base {

class HttpParser {
public:
  enum ProcessResult { PR_CONTINUE = 0, PR_BLOCK = 1, PR_COMPLETE = 2 };
  static constexpr size_t kSizeUnknown = static_cast<size_t>(-1);

  HttpParser();
  virtual ~HttpParser();

  void reset();
  // Parses from the front of `buffer`; `*processed` receives the bytes used. On complete,
  // `*error` tells whether the message ended well.
  ProcessResult Process(const char *buffer, size_t length, size_t *processed, HttpError *error);
  // Ends a body that runs to the end of the connection; false when the message is cut short.
  bool is_valid_end_of_input() const;
  void complete(HttpError error);

protected:
  virtual ProcessResult ProcessStartLine(const char *line, size_t length, HttpError *error) = 0;
  virtual ProcessResult ProcessHeaderLine(const char *name, size_t name_length, const char *value,
                                          size_t value_length, HttpError *error) = 0;
  virtual ProcessResult ProcessHeadersDone(bool chunked, size_t &data_size, HttpError *error) = 0;
  virtual ProcessResult ProcessBody(const char *data, size_t length, size_t &read,
                                    HttpError *error) = 0;
  virtual void OnParseComplete(HttpError error) = 0;

private:
  enum State {
    ST_LEADER = 0,
    ST_HEADERS = 1,
    ST_CHUNKSIZE = 2,
    ST_CHUNKTERM = 3,
    ST_TRAILERS = 4,
    ST_DATA = 5,
    ST_COMPLETE = 6
  };

  ProcessResult ProcessLine(const char *line, size_t length, HttpError *error);

  State state_;
  bool chunked_;
  size_t data_size_;
};

} // namespace talk_base

#endif // BASE_HTTP_PARSER_H_
