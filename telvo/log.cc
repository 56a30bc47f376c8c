#include "telvo/log.h"

#include <cstdarg>
#include <cstring>
#include <mutex>

namespace telvo {

void WriteLogLine(FILE *stream, const char *file, int line, const char *format, ...) {
  static std::mutex lock; // one line at a time from every thread
  const char *slash = std::strrchr(file, '/');
  const char *base = slash ? slash + 1 : file;
  char text[kMaxLoggedText + 1];
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(text, sizeof(text), format, arguments);
  va_end(arguments);
  // Texts from the page may hold line breaks or terminal controls: one line stays one line.
  for (char *at = text; *at; ++at) {
    if (static_cast<unsigned char>(*at) < 0x20 || *at == 0x7f)
      *at = '?';
  }
  std::lock_guard<std::mutex> hold(lock);
  std::fprintf(stream, "%s:%d: %s", base, line, text);
  if (length > static_cast<int>(kMaxLoggedText))
    std::fprintf(stream, "... (%d bytes)", length);
  std::fputc('\n', stream);
  std::fflush(stream);
}

} // namespace telvo
