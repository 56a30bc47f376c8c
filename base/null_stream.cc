#include "base/null_stream.h"

namespace talk_base {

StreamResult NullStream::Read(void *, size_t, size_t *, int *error) {
  if (error != nullptr)
    *error = -1;
  return SR_ERROR;
}

StreamResult NullStream::Write(const void *, size_t length, size_t *written, int *) {
  if (written != nullptr)
    *written = length;
  return SR_SUCCESS;
}

} // namespace talk_base
