// A plain file for the engine's reports: opened, written and closed by one thread at a time.
#ifndef BASE_FILE_WRAPPER_H_
#define BASE_FILE_WRAPPER_H_

#include <cstddef>
#include <cstdio>

namespace webrtc {

class FileWrapper {
public:
  // A new, closed file; the caller owns it.
  static FileWrapper *Create();
  ~FileWrapper();
  FileWrapper(const FileWrapper &) = delete;
  FileWrapper &operator=(const FileWrapper &) = delete;

  // Closes any open file first. Names longer than 1024 bytes are refused. Writing truncates;
  // `loop` is for readers and ignored when writing. 0 or -1.
  int OpenFile(const char *file_name, bool read_only, bool loop, bool text);
  bool Open() const { return file_ != nullptr; }
  // False when no file is open or the write fails.
  bool Write(const void *data, size_t length);
  // Writes up to 1023 characters of formatted text; 0 or -1.
  int WriteText(const char *format, ...) __attribute__((format(printf, 2, 3)));
  int Flush();
  int CloseFile();

private:
  FileWrapper() = default;

  std::FILE *file_ = nullptr;
};

} // namespace webrtc

#endif // BASE_FILE_WRAPPER_H_
