/*
 * Parses the headers of a redundant payload into pointers into the caller's buffer, copying no
 * audio, so the blocks are valid just as long as that buffer.
 */
#include "audio/coding/red_payload.h"

namespace webrtc {
namespace {

constexpr uint8_t kMoreBlocksFlag = 0x80;
constexpr int kRedundantHeaderBytes = 4;

} // namespace

int SplitRedPayload(const uint8_t *payload, int length, uint16_t sequence_number,
                    uint32_t timestamp, RedBlock (&blocks)[kMaxRedBlocks]) {
  if (payload == nullptr || length < 1)
    return -1;
  if ((payload[0] & kMoreBlocksFlag) == 0) {
    blocks[0] = {payload[0] & 0x7F, payload + 1, length - 1, sequence_number, timestamp};
    return 1;
  }
  if (length < kRedundantHeaderBytes + 1)
    return -1;
  // A second redundant header where the primary's belongs: more blocks than are taken.
  if ((payload[kRedundantHeaderBytes] & kMoreBlocksFlag) != 0)
    return -1;
  // The offset is 14 bits and the length 10, sharing the third byte: bytes 0x0F, 0x01, 0x04 give
  // offset 960 and length 260.
  const uint32_t offset = (uint32_t{payload[1]} << 6) | (payload[2] >> 2);
  const int redundant_length = ((payload[2] & 0x03) << 8) | payload[3];
  const int data_start = kRedundantHeaderBytes + 1;
  const int primary_length = length - data_start - redundant_length;
  if (redundant_length == 0 || primary_length <= 0)
    return -1;
  // The redundant block is numbered as the packet before; the cast wraps 0 to 65535, and the
  // unsigned timestamp subtraction wraps likewise.
  blocks[0] = {payload[0] & 0x7F, payload + data_start, redundant_length,
               static_cast<uint16_t>(sequence_number - 1), timestamp - offset};
  blocks[1] = {payload[kRedundantHeaderBytes] & 0x7F, payload + data_start + redundant_length,
               primary_length, sequence_number, timestamp};
  return 2;
}

} // namespace webrtc
