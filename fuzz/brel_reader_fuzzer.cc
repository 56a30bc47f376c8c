// The Brel packet reader over arbitrary bytes, for each incoming kind: no crash, no read outside
// the packet, no allocation beyond what its lengths can hold.
#include <cstdint>
#include <string>
#include <vector>

#include "libvoip/voip2/protocol/protocol_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  for (int32_t kind :
       {voip2::kIncomingBrelConfig, voip2::kIncomingBrelInvite, voip2::kIncomingBrelCall}) {
    std::vector<voip2::ProtocolReaderResult> results;
    voip2::ProtocolReader::Read(voip2::kAccountBrel, kind, data, size, "", &results, nullptr);
  }
  return 0;
}
