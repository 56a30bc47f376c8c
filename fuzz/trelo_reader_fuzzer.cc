// The Trelo call-message reader over arbitrary bytes: no crash and no read outside the message.
#include <cstdint>
#include <string>
#include <vector>

#include "libvoip/voip2/protocol/protocol_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<voip2::ProtocolReaderResult> results;
  voip2::ProtocolReader::Read(voip2::kAccountTrelo, voip2::kIncomingTreloCall, data, size, "",
                              &results, nullptr);
  return 0;
}
