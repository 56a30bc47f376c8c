#include "telvo/log.h"

#include <cstdarg>
#include <cstring>
#include <mutex>

namespace telvo {

void WriteLogLine(FILE *stream, const char *file, int line, const char *format, ...) {
  static std::mutex lock; // one line at a time from every thread
  const char *slash = std::strrchr(file, '/');
  const char *base = slash ? slash + 1 : file;
  std::lock_guard<std::mutex> hold(lock);
  std::fprintf(stream, "%s:%d: ", base, line);
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stream, format, arguments);
  va_end(arguments);
  std::fputc('\n', stream);
  std::fflush(stream);
}

} // namespace telvo
