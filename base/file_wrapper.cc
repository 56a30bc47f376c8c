#include "base/file_wrapper.h"

#include <cstdarg>
#include <cstring>
#include <new>

namespace webrtc {

namespace {

constexpr size_t kMaxFileNameBytes = 1024;
constexpr size_t kMaxTextBytes = 1024;

} // namespace

FileWrapper *FileWrapper::Create() { return new (std::nothrow) FileWrapper(); }

FileWrapper::~FileWrapper() { CloseFile(); }

int FileWrapper::OpenFile(const char *file_name, bool read_only, bool /*loop*/, bool text) {
  CloseFile();
  if (file_name == nullptr || std::strlen(file_name) > kMaxFileNameBytes)
    return -1;
  const char *mode = read_only ? (text ? "r" : "rb") : (text ? "w" : "wb");
  file_ = std::fopen(file_name, mode);
  return file_ != nullptr ? 0 : -1;
}

bool FileWrapper::Write(const void *data, size_t length) {
  return file_ != nullptr && std::fwrite(data, 1, length, file_) == length;
}

int FileWrapper::WriteText(const char *format, ...) {
  if (file_ == nullptr)
    return -1;
  char text[kMaxTextBytes];
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(text, sizeof(text), format, arguments);
  va_end(arguments);
  if (length < 0)
    return -1;
  // Longer texts are cut to what fits.
  return Write(text, std::strlen(text)) ? 0 : -1;
}

int FileWrapper::Flush() { return file_ != nullptr && std::fflush(file_) == 0 ? 0 : -1; }

int FileWrapper::CloseFile() {
  if (file_ == nullptr)
    return 0;
  const int result = std::fclose(file_);
  file_ = nullptr;
  return result == 0 ? 0 : -1;
}

} // namespace webrtc
