/*
 * Turns RTP payloads into NAL units, with ReadNal choosing the path from the low five bits of the
 * first payload byte. Attach sets the range to read, while fillPosition and fragmentStarted carry
 * a partly built FU-A unit from one payload to the next. Reset must run before first use, because
 * the fields have no initial values.
 */
#include "video/h264/nal/h264_rtp_depacketizer.h"

#include <cstring>

namespace {

constexpr uint8_t kNalTypeMask = 0x1F;
constexpr uint8_t kStapA = 24;
constexpr uint8_t kFuA = 28;
constexpr uint8_t kFuStartBit = 0x80;
constexpr uint8_t kFuEndBit = 0x40;

}  // namespace

void H264RtpDepacketizer::Reset() {
  aggregateMode = 0;
  readPointer = nullptr;
  endPointer = nullptr;
  fillPosition = 0;
  fragmentStarted = 0;
}

// Keeps pointers into `payload` without copying, so the bytes must outlive the reads. A negative
// length gives an empty range.
void H264RtpDepacketizer::Attach(const uint8_t* payload, int32_t length) {
  readPointer = payload;
  endPointer = payload + (length > 0 ? length : 0);
  aggregateMode = 0;
}

int32_t H264RtpDepacketizer::ReadNal(uint8_t* output, int32_t capacity) {
  if (aggregateMode)
    return ReadAggregated(output, capacity);
  if (readPointer == nullptr || readPointer >= endPointer)
    return 0;
  const int32_t payloadLength = static_cast<int32_t>(endPointer - readPointer);
  const uint8_t type = readPointer[0] & kNalTypeMask;
  if (type == kStapA) {
    // Later calls must go straight to ReadAggregated: the pointer will then stand on a size field,
    // not on a NAL header.
    aggregateMode = 1;
    readPointer += 1;
    return ReadAggregated(output, capacity);
  }
  if (type != kFuA) {
    if (payloadLength <= capacity) {
      memcpy(output, readPointer, payloadLength);
      readPointer = endPointer;
    }
    return payloadLength;
  }
  if (payloadLength < 2) {
    readPointer = endPointer;
    return 0;
  }
  const uint8_t indicator = readPointer[0];
  const uint8_t header = readPointer[1];
  if (header & kFuStartBit) {
    // Starting again at 1 discards a unit whose end never came and leaves index 0 for the rebuilt
    // header: 0x7C and 0x85 give 0x60 | 0x05 = 0x65.
    fillPosition = 1;
    fragmentStarted = 1;
    if (capacity > 0)
      output[0] = static_cast<uint8_t>((indicator & 0x60) | (header & kNalTypeMask));
  } else if (!fragmentStarted) {
    // The start of this unit was lost: its header byte is unknown, so the fragment is useless.
    readPointer = endPointer;
    return 0;
  }
  const int32_t n = payloadLength - 2;
  const int32_t unitLength = fillPosition + n;
  if (unitLength > capacity)
    return unitLength;
  memcpy(output + fillPosition, readPointer + 2, n);
  fillPosition = unitLength;
  readPointer = endPointer;
  if (header & kFuEndBit) {
    fragmentStarted = 0;
    fillPosition = 0;
    return unitLength;
  }
  return 0;
}

int32_t H264RtpDepacketizer::ReadAggregated(uint8_t* output, int32_t capacity) {
  if (endPointer - readPointer < 2)
    return 0;
  const int32_t size = (readPointer[0] << 8) | readPointer[1];
  // A size reaching past the payload drops the rest of it: size 5 needs 7 bytes here, counting the
  // size field.
  if (endPointer - readPointer < size + 2) {
    readPointer = endPointer;
    return 0;
  }
  if (size < capacity) {
    memcpy(output, readPointer + 2, size);
    readPointer += size + 2;
  }
  return size;
}
