// The plugin's log lines: "<file>:<line>: " and the text, to standard output (TELVO_LOG) or
// standard error (TELVO_ERROR). Any thread. A line's text is cut after kMaxLoggedText bytes
// (with its full length noted) and control characters in it become '?'.
#ifndef TELVO_LOG_H_
#define TELVO_LOG_H_

#include <cstddef>
#include <cstdio>

namespace telvo {

constexpr size_t kMaxLoggedText = 400;

void WriteLogLine(FILE *stream, const char *file, int line, const char *format, ...)
    __attribute__((format(printf, 4, 5)));

} // namespace telvo

#define TELVO_LOG(...) ::telvo::WriteLogLine(stdout, __FILE__, __LINE__, __VA_ARGS__)
#define TELVO_ERROR(...) ::telvo::WriteLogLine(stderr, __FILE__, __LINE__, __VA_ARGS__)

#endif // TELVO_LOG_H_
