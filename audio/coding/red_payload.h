// Splits an RFC 2198 redundant audio payload into its blocks: at most one redundant block and the
// primary one. Reads the payload only; any thread.
#ifndef AUDIO_CODING_RED_PAYLOAD_H_
#define AUDIO_CODING_RED_PAYLOAD_H_

#include <cstdint>

namespace webrtc {

constexpr int kRedPayloadType = 127;
constexpr int kMaxRedBlocks = 2;

struct RedBlock {
  int payload_type = 0;
  const uint8_t *data = nullptr;
  int length = 0;
  uint16_t sequence_number = 0;
  uint32_t timestamp = 0;
};

// Fills `blocks` oldest first (the redundant block before the primary) and returns their number,
// or -1 for a payload whose blocks do not lie inside it, a redundant block of length 0, no
// primary data, or more than one redundant block.
int SplitRedPayload(const uint8_t *payload, int length, uint16_t sequence_number,
                    uint32_t timestamp, RedBlock (&blocks)[kMaxRedBlocks]);

} // namespace webrtc

#endif // AUDIO_CODING_RED_PAYLOAD_H_
