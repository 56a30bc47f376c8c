// A stream over one C-runtime file, opened by a UTF-8 path. Owned and used by one thread.
#ifndef BASE_FILE_STREAM_H_
#define BASE_FILE_STREAM_H_

#include <cstdio>
#include <string>

#include "base/stream_interface.h"

namespace talk_base {

class FileStream : public StreamInterface {
public:
  FileStream() = default;
  FileStream(const FileStream &) = delete;
  FileStream &operator=(const FileStream &) = delete;
  ~FileStream() override;

  // Closes the stream first. `mode` is the C runtime's ("rb", "wb", ...). On failure the
  // stream stays closed and `*error` gets errno, or -1 for a path no file can have.
  virtual bool Open(const std::string &path, const char *mode, int *error);
  // POSIX has no share modes: `share_flag` is accepted for callers and has no effect.
  virtual bool OpenShared(const std::string &path, const char *mode, int share_flag, int *error);
  // Switches the C runtime's buffering off, so that each write reaches the file at once.
  virtual bool SetUnbuffered();

  StreamState GetState() const override;
  // Without a file both answer end of stream.
  StreamResult Read(void *buffer, size_t length, size_t *read, int *error) override;
  StreamResult Write(const void *data, size_t length, size_t *written, int *error) override;
  void Close() override;
  bool Seek(size_t position) override;
  bool Tell(size_t *position) const override;
  bool GetSize(size_t *size) const override;
  bool GetReadable(size_t *size) const override;

  // The size of the named file; `size` must not be null.
  static bool SizeOfFile(const std::string &name, size_t *size);

protected:
  virtual void CloseFile();

private:
  FILE *file_ = nullptr;
};

} // namespace talk_base

#endif // BASE_FILE_STREAM_H_
