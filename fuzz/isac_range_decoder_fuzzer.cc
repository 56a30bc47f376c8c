// iSAC packets from the network: any bytes read by the range decoder through the header fields,
// both table searches and the logistic coder must give symbols inside their tables or an error,
// and never read outside the packet.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/codecs/isac/arithmetic_coder.h"
#include "audio/codecs/isac/packet_layout.h"

namespace {

constexpr uint16_t kTable[8] = {0, 30000, 45000, 55000, 60000, 63000, 64500, 65535};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > webrtc::kIsacMaxPacketBytes)
    return 0;
  const std::vector<uint8_t> packet(data, data + size);
  webrtc::IsacBitReader reader;
  webrtc::IsacCoder_InitReader(&reader, packet.data(), static_cast<int32_t>(packet.size()));
  int frame_samples = 0;
  int bandwidth = -1;
  if (webrtc::IsacPacket_DecodeFrameLength(&reader, &frame_samples) >= 0 && frame_samples != 480 &&
      frame_samples != 960)
    abort();
  if (webrtc::IsacPacket_DecodeBandwidth(&reader, &bandwidth) >= 0 &&
      (bandwidth < 0 || bandwidth >= webrtc::kIsacBandwidthIndices))
    abort();
  constexpr int kCount = 32;
  std::vector<const uint16_t *> tables(kCount, kTable);
  std::vector<uint16_t> starts(kCount, 3), sizes(kCount, 8);
  std::vector<int16_t> symbols(kCount, -1);
  if (webrtc::IsacCoder_DecodeStepwise(symbols.data(), &reader, tables.data(), starts.data(),
                                       kCount) >= 0)
    for (int16_t symbol : symbols)
      if (symbol < 0 || symbol > 6)
        abort();
  if (webrtc::IsacCoder_DecodeBisect(symbols.data(), &reader, tables.data(), sizes.data(),
                                     kCount) >= 0)
    for (int16_t symbol : symbols)
      if (symbol < 0 || symbol > 6)
        abort();
  std::vector<int32_t> envelope(kCount / 4, size > 0 ? data[0] * data[0] : 0);
  std::vector<int16_t> values(kCount, 5);
  webrtc::IsacCoder_DecodeLogistic(values.data(), &reader, envelope.data(), kCount);
  return 0;
}
