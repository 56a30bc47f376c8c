// SRTP and SRTCP packets from the network: unprotection of arbitrary bytes must neither crash nor
// touch bytes past the packet, and a packet that unprotects only shrinks.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "transport/srtp_stream_table.h"

namespace {

voip::SrtpMasterKey FuzzKey(size_t tag_length) {
  voip::SrtpMasterKey master;
  master.key.assign(16, 0x2B);
  master.salt.assign(14, 0x7E);
  master.tag_length = tag_length;
  return master;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The first byte picks the tag length and the kind, the rest is the packet.
  if (size < 1)
    return 0;
  static voip::SrtpStreamTable tables[2];
  const size_t tag = data[0] & 1 ? 4 : 10;
  voip::SrtpStreamTable &table = tables[data[0] & 1];
  if (!table.has_key())
    table.SetKey(FuzzKey(tag));
  std::vector<uint8_t> packet(data + 1, data + size);
  size_t length = packet.size();
  const bool ok = data[0] & 2 ? table.UnprotectRtcp(packet.data(), &length)
                              : table.UnprotectRtp(packet.data(), &length);
  if (ok && length > packet.size())
    abort();
  return 0;
}
