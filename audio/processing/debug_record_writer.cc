/*
 * Turns one debug record into bytes and writes them to the borrowed file in two steps, the length
 * first and then the type with the body.
 */
#include "audio/processing/debug_record_writer.h"

#include <cstdint>

#include "base/file_wrapper.h"

namespace webrtc {

namespace {

constexpr int kUnspecifiedError = -1;
constexpr int kFileError = -10;

void AppendLittleEndian(std::string &out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<char>(value >> shift));
}

} // namespace

int DebugRecordWriter::Write(const audioproc::DebugRecord &record) {
  if (record.message() == nullptr)
    return kUnspecifiedError;
  // The length counts the type but not itself: a 6-byte body gives 10. ByteSize must equal what
  // Serialize appends below.
  const uint32_t size = 4 + record.message()->ByteSize();
  buffer_.clear();
  AppendLittleEndian(buffer_, static_cast<uint32_t>(record.type()));
  record.message()->Serialize(buffer_);
  std::string length;
  AppendLittleEndian(length, size);
  const bool written =
      file_->Write(length.data(), length.size()) && file_->Write(buffer_.data(), buffer_.size());
  buffer_.clear();
  return written ? 0 : kFileError;
}

} // namespace webrtc
