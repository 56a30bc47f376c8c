/*
 * Reads the start of an H.264 or VP8 payload to learn the frame type, whether a picture starts
 * there and which bytes go to the decoder. MakeVideoPayload turns a codec name into the kind
 * stored with a registration, and ParseVideoPayload uses that kind to choose the parser. Reads go
 * through a ByteReader, and a payload that ends early gives -1 with no output bytes. The codec
 * header may be partly written by then, so it should be used only after a 0.
 */
#include "rtp_rtcp/rtp_receiver_video.h"

#include <cstring>

#include "base/byte_order.h"
#include "base/byte_reader.h"
#include "media/video_frame_type.h"
#include "rtp_rtcp/rtp_utility.h"

namespace webrtc {
namespace {

constexpr uint16_t kH264ExtensionProfile = 0xBEEB;
constexpr uint8_t kNalTypeMask = 0x1F;
constexpr uint8_t kNalSlice = 1;
constexpr uint8_t kNalIdrSlice = 5;
constexpr uint8_t kNalSps = 7;
constexpr uint8_t kNalPps = 8;
constexpr uint8_t kNalLastSingle = 23;
constexpr uint8_t kStapA = 24;
constexpr uint8_t kFuA = 28;
constexpr uint8_t kFuStartBit = 0x80;
// The first bit of a slice header: first_mb_in_slice is 0.
constexpr uint8_t kFirstMacroblockZeroBit = 0x80;

// Parameter sets count as key although they hold no picture data.
bool IsKeyNal(uint8_t type) { return type == kNalIdrSlice || type == kNalSps || type == kNalPps; }

int32_t H264FrameType(bool key, bool golden) {
  if (key)
    return kVideoFrameKey;
  return golden ? kVideoFrameGolden : kVideoFrameDelta;
}

int32_t ParseH264(WebRtcRTPHeader *header, const uint8_t *payload, size_t length) {
  RTPCodecHeader &codec = header->codec_header;
  // -1 stands for absent and remains when the sender's extension is missing.
  codec.picture_id = -1;
  codec.layer_index = -1;
  bool golden = false;
  if (header->extension_present && header->extension_profile == kH264ExtensionProfile &&
      header->extension_length == 4) {
    // The length of exactly 4 checked above covers bytes 0 to 3. A third byte of 0x1E gives layer
    // 3, golden set, and flags 1 and 0.
    const uint8_t *extension = header->extension;
    codec.picture_id = static_cast<int16_t>(LoadBigEndian16(extension));
    codec.layer_index = extension[2] >> 3;
    golden = (extension[2] & 0x04) != 0;
    codec.extension_flags[0] = (extension[2] >> 1) & 1;
    codec.extension_flags[1] = extension[2] & 1;
    codec.extension_byte = extension[3];
  }
  // A fragment of a non-key unit returns with this type unchanged.
  codec.frame_type = H264FrameType(false, golden);

  ByteReader reader(payload, length);
  uint8_t nal_header = 0;
  if (!reader.ReadUInt8(&nal_header))
    return -1;
  const uint8_t type = nal_header & kNalTypeMask;
  if (type == kFuA) {
    uint8_t fu_header = 0;
    uint8_t first_slice_byte = 0;
    if (!reader.ReadUInt8(&fu_header) || !reader.ReadUInt8(&first_slice_byte))
      return -1;
    const uint8_t fragmented_type = fu_header & kNalTypeMask;
    // Every fragment repeats the unit's type, so all packets of a fragmented IDR slice are marked
    // key, but none of them as a picture start.
    if (IsKeyNal(fragmented_type)) {
      codec.frame_type = kVideoFrameKey;
      codec.start_of_picture = 0;
    } else {
      // Only the first fragment holds the slice header; in later ones the same byte is slice data,
      // so the start bit must be set too. 0x81 followed by 0x9A starts a picture, 0x01 followed by
      // 0x9A does not.
      codec.start_of_picture =
          (fu_header & kFuStartBit) && (first_slice_byte & kFirstMacroblockZeroBit) ? 1 : 0;
    }
    return 0;
  }
  if (type == kStapA) {
    bool key = false;
    do {
      uint16_t unit_size = 0;
      uint8_t unit_header = 0;
      // The size includes the unit's header byte, so that byte is peeked and then skipped with the
      // rest. A unit of size 0 has no header of its own, and peeking would read the next unit's
      // bytes.
      if (!reader.ReadUInt16(&unit_size) || unit_size == 0 || !reader.PeekUInt8(&unit_header) ||
          !reader.Skip(unit_size))
        return -1;
      // One key unit makes the whole packet key, wherever it stands.
      key = key || IsKeyNal(unit_header & kNalTypeMask);
    } while (reader.Remaining() > 0);
    codec.frame_type = H264FrameType(key, golden);
    codec.start_of_picture = 1;
    return 0;
  }
  // Aggregates and fragments other than STAP-A and FU-A end here.
  if (type == 0 || type > kNalLastSingle)
    return -1;
  // Single units other than an SPS or a plain slice leave start_of_picture as the caller passed
  // it, so the header should come in fresh.
  codec.frame_type = H264FrameType(IsKeyNal(type), golden);
  if (type == kNalSps) {
    codec.start_of_picture = 1;
  } else if (type == kNalSlice) {
    uint8_t first_slice_byte = 0;
    if (!reader.ReadUInt8(&first_slice_byte))
      return -1;
    codec.start_of_picture = (first_slice_byte & kFirstMacroblockZeroBit) ? 1 : 0;
  }
  return 0;
}

// RFC 7741 payload descriptor, then the VP8 payload header of a key frame (RFC 6386 9.1).
int32_t ParseVp8(WebRtcRTPHeader *header, const uint8_t *payload, size_t length,
                 const uint8_t **out, size_t *out_length) {
  RTPCodecHeader &codec = header->codec_header;
  if (header->extension_present && header->extension_length > 0)
    codec.extension_byte = header->extension[0];
  codec.extension_flags[0] = codec.extension_flags[1] = 0;

  ByteReader reader(payload, length);
  uint8_t first = 0;
  if (!reader.ReadUInt8(&first))
    return -1;
  const bool start = (first & 0x10) != 0;
  const int partition_id = first & 0x0F;
  int16_t picture_id = -1;
  int16_t key_index = -1;
  bool has_tid = false;
  uint8_t tid = 0;
  bool layer_sync = false;
  if (first & 0x80) {
    uint8_t fields = 0;
    if (!reader.ReadUInt8(&fields))
      return -1;
    if (fields & 0x80) { // I
      uint8_t id = 0;
      if (!reader.ReadUInt8(&id))
        return -1;
      // Seven bits, or fifteen when the top bit is set: 0x81 0x02 gives 258.
      picture_id = id & 0x7F;
      if (id & 0x80) {
        uint8_t low = 0;
        if (!reader.ReadUInt8(&low))
          return -1;
        picture_id = static_cast<int16_t>((id & 0x7F) << 8 | low);
      }
    }
    if ((fields & 0x40) && !reader.Skip(1)) // L: TL0PICIDX
      return -1;
    // T and K share one byte, present if either bit is set, and each part is used only under its
    // own bit. 0x65 holds layer 1, the sync bit and key index 5.
    if (fields & 0x30) { // T or K
      uint8_t tid_key = 0;
      if (!reader.ReadUInt8(&tid_key))
        return -1;
      if (fields & 0x20) {
        has_tid = true;
        tid = tid_key >> 6;
      }
      layer_sync = (tid_key & 0x20) != 0;
      if (fields & 0x10)
        key_index = tid_key & 0x1F;
    }
  }
  uint8_t vp8_first = 0;
  if (!reader.PeekUInt8(&vp8_first))
    return -1;
  // A clear low bit means a key frame, but only in the first byte of partition 0; elsewhere that
  // byte is ordinary data.
  const bool key_frame = start && partition_id == 0 && (vp8_first & 0x01) == 0;
  if (key_frame) {
    // Frame tag (3 bytes), start code (3 bytes), then 14-bit width and height, little-endian.
    if (reader.Remaining() < 10)
      return -1;
    const uint8_t *frame = reader.Current();
    // The top two bits of each field are a scaling code: bytes A0 40 read as 0x40A0 and give 160.
    // Other frames leave both sizes untouched.
    codec.width = static_cast<uint16_t>(LoadLittleEndian16(frame + 6) & 0x3FFF);
    codec.height = static_cast<uint16_t>(LoadLittleEndian16(frame + 8) & 0x3FFF);
    codec.frame_type = kVideoFrameKey;
  } else if (layer_sync && (!has_tid || tid == 0) && key_index >= 0) {
    // Needs the sync bit, a key index, and the lowest temporal layer or none.
    codec.frame_type = kVideoFrameGolden;
  } else {
    codec.frame_type = kVideoFrameDelta;
  }
  codec.start_of_picture = start && partition_id == 0 ? 1 : 0;
  codec.picture_id = picture_id;
  codec.layer_index = key_index;
  codec.vp8_partition_id = partition_id;
  codec.vp8_start_of_partition = start ? 1 : 0;
  *out = reader.Current();
  *out_length = reader.Remaining();
  return 0;
}

} // namespace

std::unique_ptr<RtpPayload> MakeVideoPayload(const char *name) {
  int32_t kind = kRtpVideoKindNone;
  if (PayloadNameStartsWith(name, "H264"))
    kind = kRtpVideoKindH264;
  else if (PayloadNameStartsWith(name, "VP8"))
    kind = kRtpVideoKindVp8;
  else
    return nullptr;
  auto payload = std::make_unique<RtpPayload>();
  std::strcpy(payload->name, name);
  payload->codec.video_kind = kind;
  return payload;
}

int32_t ParseVideoPayload(WebRtcRTPHeader *header, const uint8_t *payload, size_t length,
                          int32_t video_kind, bool red, const uint8_t **out, size_t *out_length) {
  *out = nullptr;
  *out_length = 0;
  if (red)
    return -1;
  RTPCodecHeader &codec = header->codec_header;
  switch (video_kind) {
  case kRtpVideoKindH264:
    codec.codec = kRtpVideoH264;
    if (ParseH264(header, payload, length) != 0)
      return -1;
    break;
  case kRtpVideoKindVp8:
    codec.codec = kRtpVideoVp8;
    // Returns at once because ParseVp8 has set the output past the descriptor; the lines after the
    // switch would replace it with the whole payload.
    return ParseVp8(header, payload, length, out, out_length);
  case kRtpVideoKindNone:
    codec.codec = kRtpVideoNone;
    // With no codec to inspect, every packet passes whole as a key frame.
    codec.frame_type = kVideoFrameKey;
    break;
  default:
    return -1;
  }
  *out = payload;
  *out_length = length;
  return 0;
}

} // namespace webrtc
