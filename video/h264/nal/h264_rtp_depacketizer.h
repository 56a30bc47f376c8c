// Rebuilds whole NAL units from RTP payloads of the H.264 payload format (RFC 6184: single NAL
// unit, STAP-A and FU-A packets). One reader per frame being read, used by one thread.
#ifndef VIDEO_H264_NAL_H264_RTP_DEPACKETIZER_H_
#define VIDEO_H264_NAL_H264_RTP_DEPACKETIZER_H_

#include <cstdint>

struct H264RtpDepacketizer {
  int32_t aggregateMode;
  const uint8_t* readPointer;
  const uint8_t* endPointer;
  int32_t fillPosition;
  // Set while an FU-A unit is under reassembly: an end or middle fragment without its start is
  // dropped instead of being appended without the unit's header byte.
  int32_t fragmentStarted;

  void Reset();
  // The fill position survives, so the fragments of one unit may come in consecutive payloads;
  // the output buffer must stay the same while a unit is being reassembled.
  void Attach(const uint8_t* payload, int32_t length);
  // Returns the length of a complete NAL unit now at the start of `output`; 0 when the payload
  // holds nothing more (or an FU-A unit is not complete yet); a length above `capacity` when the
  // buffer is too small, in which case nothing is consumed.
  int32_t ReadNal(uint8_t* output, int32_t capacity);
  int32_t ReadAggregated(uint8_t* output, int32_t capacity);
};

#endif  // VIDEO_H264_NAL_H264_RTP_DEPACKETIZER_H_
