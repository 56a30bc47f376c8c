// Debug records read back from a file: any body given to any record type must neither crash nor
// read past its length, and what a parsed record writes reads back to the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "audio/processing/debug_record.h"

namespace {

std::string Reserialised(int type, const std::string &body, uint32_t *consumed) {
  webrtc::audioproc::DebugRecord record;
  record.set_type(type);
  *consumed = record.message()->Parse(body.data(), static_cast<uint32_t>(body.size()));
  std::string written;
  record.message()->Serialize(written);
  if (written.size() != record.message()->ByteSize())
    std::abort();
  return written;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1)
    return 0;
  const int type = 1 + data[0] % 5;
  // An exact copy, so that a read past the body is caught.
  const std::string body(reinterpret_cast<const char *>(data + 1), size - 1);
  uint32_t consumed = 0;
  const std::string written = Reserialised(type, body, &consumed);
  if (consumed > body.size())
    std::abort();
  if (consumed == 0)
    return 0;
  uint32_t consumed_again = 0;
  if (Reserialised(type, written, &consumed_again) != written || consumed_again != written.size())
    std::abort();
  return 0;
}
