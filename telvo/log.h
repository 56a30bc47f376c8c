// The plugin's log lines: "<file>:<line>: " and the text, to standard output (TELVO_LOG) or
// standard error (TELVO_ERROR). Any thread.
#ifndef TELVO_LOG_H_
#define TELVO_LOG_H_

#include <cstdio>

namespace telvo {

void WriteLogLine(FILE *stream, const char *file, int line, const char *format, ...)
    __attribute__((format(printf, 4, 5)));

} // namespace telvo

#define TELVO_LOG(...) ::telvo::WriteLogLine(stdout, __FILE__, __LINE__, __VA_ARGS__)
#define TELVO_ERROR(...) ::telvo::WriteLogLine(stderr, __FILE__, __LINE__, __VA_ARGS__)

#endif // TELVO_LOG_H_
