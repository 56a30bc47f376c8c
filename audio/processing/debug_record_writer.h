// Writes the processing module's debug records to its debug file, each as a 4-byte
// little-endian length (4 + body) followed by the type and the body. Used under the module's
// lock; the file is borrowed.
#ifndef AUDIO_PROCESSING_DEBUG_RECORD_WRITER_H_
#define AUDIO_PROCESSING_DEBUG_RECORD_WRITER_H_

#include <string>

#include "audio/processing/debug_record.h"

namespace webrtc {

class FileWrapper;

class DebugRecordWriter {
public:
  explicit DebugRecordWriter(FileWrapper *file) : file_(file) {}

  // 0; -1 for a record without a message; -10 when the file refuses the bytes (it stays open).
  int Write(const audioproc::DebugRecord &record);

private:
  FileWrapper *const file_;
  std::string buffer_;
};

} // namespace webrtc

#endif // AUDIO_PROCESSING_DEBUG_RECORD_WRITER_H_
