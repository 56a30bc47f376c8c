// SRTP and SRTCP packets from the network: unprotection of arbitrary bytes must neither crash nor
// touch bytes past the packet, and a packet that unprotects only shrinks. Each input is a call of
// its own: fresh stream tables (their replay windows) take its records in turn; the control byte
// picks the tag length (bit 0) and SRTCP (bit 1).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_records.h"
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
  voip::SrtpStreamTable tables[2];
  tables[0].SetKey(FuzzKey(10));
  tables[1].SetKey(FuzzKey(4));
  FuzzRecords records(data, size);
  uint8_t control = 0;
  const uint8_t *bytes = nullptr;
  size_t length = 0;
  while (records.Next(&control, &bytes, &length)) {
    voip::SrtpStreamTable &table = tables[control & 1];
    std::vector<uint8_t> packet(bytes, bytes + length);
    size_t unprotected = packet.size();
    const bool ok = control & 2 ? table.UnprotectRtcp(packet.data(), &unprotected)
                                : table.UnprotectRtp(packet.data(), &unprotected);
    if (ok && unprotected > packet.size())
      abort();
  }
  return 0;
}
