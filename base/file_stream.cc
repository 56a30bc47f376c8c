/*
 * Puts the stream interface on a C stdio file. The state is file_, null while closed: reads and
 * writes then report the end of the stream, while seeks and size queries fail. Calls on an open
 * stream give their counts and error codes through SetCount and SetError, which skip null
 * pointers, so callers may leave out what they do not need.
 */
#include "base/file_stream.h"

#include <sys/stat.h>

#include <cerrno>
#include <limits>

namespace talk_base {

namespace {

void SetError(int *error, int value) {
  if (error != nullptr)
    *error = value;
}

void SetCount(size_t *count, size_t value) {
  if (count != nullptr)
    *count = value;
}

} // namespace

FileStream::~FileStream() { Close(); }

bool FileStream::Open(const std::string &path, const char *mode, int *error) {
  // The old file is closed before the path is checked, so a failed open leaves the stream closed
  // and not on its previous file.
  Close();
  // An embedded NUL would silently open a different, shorter path.
  if (path.empty() || path.find('\0') != std::string::npos || mode == nullptr) {
    // -1 marks a refused argument; a failed fopen reports errno instead.
    SetError(error, -1);
    return false;
  }
  file_ = std::fopen(path.c_str(), mode);
  if (file_ == nullptr)
    SetError(error, errno);
  return file_ != nullptr;
}

bool FileStream::OpenShared(const std::string &path, const char *mode, int, int *error) {
  return Open(path, mode, error);
}

// The C standard allows setvbuf only before any other operation on the file, so call this right
// after Open.
bool FileStream::SetUnbuffered() {
  return file_ != nullptr && std::setvbuf(file_, nullptr, _IONBF, 0) == 0;
}

StreamState FileStream::GetState() const { return file_ != nullptr ? SS_OPEN : SS_CLOSED; }

StreamResult FileStream::Read(void *buffer, size_t length, size_t *read, int *error) {
  if (file_ == nullptr)
    return SR_EOS;
  size_t count = std::fread(buffer, 1, length, file_);
  // A short read is a success: with 10 bytes left and 64 asked for, this call reports 10 and the
  // next returns SR_EOS.
  if (count > 0 || length == 0) {
    SetCount(read, count);
    return SR_SUCCESS;
  }
  if (std::feof(file_))
    return SR_EOS;
  SetError(error, errno);
  return SR_ERROR;
}

StreamResult FileStream::Write(const void *data, size_t length, size_t *written, int *error) {
  if (file_ == nullptr)
    return SR_EOS;
  size_t count = std::fwrite(data, 1, length, file_);
  // A partial write also returns SR_SUCCESS, so only the count tells the caller whether everything
  // was taken.
  if (count > 0 || length == 0) {
    SetCount(written, count);
    return SR_SUCCESS;
  }
  SetError(error, errno);
  return SR_ERROR;
}

void FileStream::Close() {
  if (file_ == nullptr)
    return;
  // CloseFile works on file_, so the pointer is cleared after it; the null then makes a second
  // Close do nothing.
  CloseFile();
  file_ = nullptr;
}

void FileStream::CloseFile() {
  if (file_ != nullptr)
    std::fclose(file_);
}

bool FileStream::Seek(size_t position) {
  // 64-bit offsets: files past 2 GiB keep their true positions.
  if (file_ == nullptr || position > static_cast<size_t>(std::numeric_limits<off_t>::max()))
    return false;
  return fseeko(file_, static_cast<off_t>(position), SEEK_SET) == 0;
}

bool FileStream::Tell(size_t *position) const {
  if (file_ == nullptr)
    return false;
  off_t offset = ftello(file_);
  if (offset < 0)
    return false;
  SetCount(position, static_cast<size_t>(offset));
  return true;
}

bool FileStream::GetSize(size_t *size) const {
  if (file_ == nullptr)
    return false;
  // Bytes still in the C runtime's buffer count as part of the file.
  std::fflush(file_);
  struct stat status;
  if (fstat(fileno(file_), &status) != 0)
    return false;
  SetCount(size, static_cast<size_t>(status.st_size));
  return true;
}

bool FileStream::GetReadable(size_t *size) const {
  size_t total = 0;
  size_t position = 0;
  if (!GetSize(&total) || !Tell(&position))
    return false;
  // A position sought past the end has nothing left to read.
  SetCount(size, total > position ? total - position : 0);
  return true;
}

// Looks the file up by name without opening it. The size pointer is required here, and is left
// untouched on failure.
bool FileStream::SizeOfFile(const std::string &name, size_t *size) {
  struct stat status;
  if (stat(name.c_str(), &status) != 0)
    return false;
  *size = static_cast<size_t>(status.st_size);
  return true;
}

} // namespace talk_base
