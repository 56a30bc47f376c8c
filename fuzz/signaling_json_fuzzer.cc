// The JSON readers of call signalling over arbitrary text: the native messages, the web-API event
// replies and the configuration replies. No crash and no exception out of the readers.
#include <cstdint>
#include <string>
#include <vector>

#include "libvoip/voip2/protocol/protocol_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const struct {
    int32_t account;
    int32_t kind;
  } readers[] = {{voip2::kAccountNative, voip2::kIncomingNative},
                 {voip2::kAccountSefa, voip2::kIncomingSefaEvents},
                 {voip2::kAccountSefa, voip2::kIncomingSefaConfig}};
  for (const auto &reader : readers) {
    std::vector<voip2::ProtocolReaderResult> results;
    std::string session;
    voip2::ProtocolReader::Read(reader.account, reader.kind, data, size, "", &results, &session);
  }
  return 0;
}
