// ZRTP packets from the network into a started session. Each input is one ZRTP message, framed
// with a valid header and CRC so that it reaches the ZRTP engine's parser; the same bytes are
// also offered unframed. Nothing may crash, and nothing may pass as media before keys exist.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "transport/zrtp_session.h"

namespace {

uint32_t Crc32c(const uint8_t *data, size_t size) {
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit)
      crc = crc & 1 ? (crc >> 1) ^ 0x82F63B78 : crc >> 1;
  }
  return ~crc;
}

void AppendCrc(std::vector<uint8_t> *packet) {
  const uint32_t crc = Crc32c(packet->data(), packet->size());
  for (int shift = 0; shift < 32; shift += 8)
    packet->push_back(static_cast<uint8_t>(crc >> shift));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  voip::ZrtpSession session(
      "fuzz", [](const uint8_t *, size_t) {}, [](voip::ZrtpSession::ZrtpState, int) {});
  session.Start(true);
  std::vector<uint8_t> packet = {0x10, 0, 0, 1, 'Z', 'R', 'T', 'P', 0x01, 0x02, 0x03, 0x04};
  packet.insert(packet.end(), data, data + size);
  AppendCrc(&packet);
  std::vector<uint8_t> raw(data, data + size);
  for (std::vector<uint8_t> *input : {&packet, &raw}) {
    size_t out = 0;
    if (session.ProcessIncoming(input->data(), input->size(), &out) &&
        session.state() != voip::ZrtpSession::kZrtpNotSupported)
      abort();
  }
  return 0;
}
