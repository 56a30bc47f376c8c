#include "base/http_parser.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace talk_base {
namespace {

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The whole text as one number of the base, without sign, prefix or anything after it.
bool ParseWholeNumber(const char *text, size_t length, int base, size_t *value) {
  if (length == 0 || length > 32)
    return false;
  size_t result = 0;
  for (size_t i = 0; i < length; ++i) {
    int digit;
    const char c = text[i];
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    if (result > (static_cast<size_t>(-1) - static_cast<size_t>(digit)) / static_cast<size_t>(base))
      return false; // would overflow
    result = result * static_cast<size_t>(base) + static_cast<size_t>(digit);
  }
  *value = result;
  return true;
}

} // namespace

HttpParser::HttpParser() { reset(); }

HttpParser::~HttpParser() = default;

void HttpParser::reset() {
  state_ = ST_LEADER;
  chunked_ = false;
  data_size_ = kSizeUnknown;
}

HttpParser::ProcessResult HttpParser::Process(const char *buffer, size_t length, size_t *processed,
                                              HttpError *error) {
  *processed = 0;
  *error = HE_NONE;
  if (state_ >= ST_COMPLETE)
    return PR_COMPLETE;

  while (true) {
    if (state_ < ST_DATA) {
      const char *line_start = buffer + *processed;
      const void *feed = memchr(line_start, '\n', length - *processed);
      if (!feed)
        return PR_CONTINUE;
      const char *line_end = static_cast<const char *>(feed);
      *processed = static_cast<size_t>(line_end - buffer) + 1;
      size_t line_length = static_cast<size_t>(line_end - line_start);
      while (line_length > 0 && IsWhite(line_start[line_length - 1]))
        --line_length;
      ProcessResult result = ProcessLine(line_start, line_length, error);
      if (result != PR_CONTINUE)
        return result;
    } else if (data_size_ == 0) {
      if (chunked_) {
        state_ = ST_CHUNKTERM;
      } else {
        return PR_COMPLETE;
      }
    } else {
      const size_t available = length - *processed;
      if (available == 0)
        return PR_CONTINUE;
      const size_t offered = available < data_size_ ? available : data_size_;
      size_t read = 0;
      ProcessResult result = ProcessBody(buffer + *processed, offered, read, error);
      if (result != PR_CONTINUE)
        return result;
      *processed += read;
      if (data_size_ != kSizeUnknown)
        data_size_ -= read;
    }
  }
}

HttpParser::ProcessResult HttpParser::ProcessLine(const char *line, size_t length,
                                                  HttpError *error) {
  switch (state_) {
  case ST_LEADER:
    state_ = ST_HEADERS;
    return ProcessStartLine(line, length, error);

  case ST_HEADERS:
    if (length > 0) {
      const void *colon = memchr(line, ':', length);
      const void *nul = memchr(line, '\0', length);
      if (!colon || (nul && nul < colon)) {
        *error = HE_PROTOCOL;
        return PR_COMPLETE;
      }
      const size_t name_length = static_cast<size_t>(static_cast<const char *>(colon) - line);
      size_t value_start = name_length + 1;
      while (value_start < length && IsWhite(line[value_start]))
        ++value_start;
      const char *value = line + value_start;
      const size_t value_length = length - value_start;
      if (name_length == strlen(ToString(HH_CONTENT_LENGTH)) &&
          strncasecmp(line, ToString(HH_CONTENT_LENGTH), name_length) == 0) {
        if (!ParseWholeNumber(value, value_length, 10, &data_size_)) {
          *error = HE_PROTOCOL;
          return PR_COMPLETE;
        }
      } else if (name_length == strlen(ToString(HH_TRANSFER_ENCODING)) &&
                 strncasecmp(line, ToString(HH_TRANSFER_ENCODING), name_length) == 0) {
        if (value_length == 7 && strncasecmp(value, "chunked", 7) == 0) {
          chunked_ = true;
        } else if (value_length == 8 && strncasecmp(value, "identity", 8) == 0) {
          chunked_ = false;
        } else {
          *error = HE_PROTOCOL;
          return PR_COMPLETE;
        }
      }
      return ProcessHeaderLine(line, name_length, value, value_length, error);
    }
    state_ = chunked_ ? ST_CHUNKSIZE : ST_DATA;
    return ProcessHeadersDone(chunked_, data_size_, error);

  case ST_CHUNKSIZE:
    if (!ParseWholeNumber(line, length, 16, &data_size_)) {
      *error = HE_PROTOCOL;
      return PR_COMPLETE;
    }
    state_ = data_size_ == 0 ? ST_TRAILERS : ST_DATA;
    return PR_CONTINUE;

  case ST_CHUNKTERM:
    if (length > 0) {
      *error = HE_PROTOCOL;
      return PR_COMPLETE;
    }
    state_ = chunked_ ? ST_CHUNKSIZE : ST_DATA;
    return PR_CONTINUE;

  case ST_TRAILERS:
    return length == 0 ? PR_COMPLETE : PR_CONTINUE;

  default:
    *error = HE_PROTOCOL;
    return PR_COMPLETE;
  }
}

bool HttpParser::is_valid_end_of_input() const {
  return state_ == ST_DATA && data_size_ == kSizeUnknown;
}

void HttpParser::complete(HttpError error) {
  if (state_ < ST_COMPLETE) {
    state_ = ST_COMPLETE;
    OnParseComplete(error);
  }
}

} // namespace talk_base
