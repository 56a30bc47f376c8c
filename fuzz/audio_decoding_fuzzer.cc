// Received audio payloads and pulls through a fresh decoding module, on a scripted clock: each
// record is a command byte (low bit: pull or packet; the rest: clock advance in ms), then for a
// packet the payload type, sequence number, timestamp, SSRC (1 byte, few streams) and a 2-byte
// length before the payload. Every pull must give 10 ms of mono audio at the asked rate.
#include <cstdint>
#include <cstdlib>

#include "audio/coding/audio_decoding_module_impl.h"
#include "media/audio_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const int kRates[] = {8000, 16000, 32000, 48000};
  webrtc::AudioDecodingModuleImpl module(1);
  webrtc::AudioFrame frame;
  uint32_t now_ms = 0xFFFFF000u;
  size_t offset = 0;
  constexpr size_t kPacketHeader = 1 + 2 + 4 + 1 + 2;
  while (offset < size) {
    const uint8_t command = data[offset++];
    now_ms += command >> 1;
    if ((command & 1) == 0) {
      int delay = 0;
      const int rate = kRates[(command >> 1) & 3];
      if (module.PullAudio10Ms(rate, frame, now_ms, command & 0x40 ? 150 : 0, &delay) != 0 ||
          frame.samples_per_channel_ != rate / 100 || frame.num_channels_ != 1)
        abort();
      continue;
    }
    if (size - offset < kPacketHeader)
      break;
    webrtc::WebRtcRTPHeader header;
    header.payload_type = data[offset] & 0x7F;
    header.sequence_number = static_cast<uint16_t>(data[offset + 1] << 8 | data[offset + 2]);
    header.timestamp = static_cast<uint32_t>(data[offset + 3]) << 24 |
                       static_cast<uint32_t>(data[offset + 4]) << 16 |
                       static_cast<uint32_t>(data[offset + 5]) << 8 | data[offset + 6];
    header.ssrc = 0x1000u + data[offset + 7] % 4;
    const size_t length = static_cast<size_t>(data[offset + 8] << 8 | data[offset + 9]);
    offset += kPacketHeader;
    if (length > size - offset)
      break;
    module.IncomingPacket(data + offset, static_cast<int>(length), header, now_ms);
    offset += length;
  }
  webrtc::JitterAndLostStatistics jitter;
  webrtc::AudioConcealmeantStatistics concealment;
  module.GetStatistics(jitter, concealment);
  return 0;
}
