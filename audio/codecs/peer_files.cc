/*
 * Builds and reads audio file contents in memory: raw little-endian samples, and Ogg files holding
 * Opus or Speex packets. The two Ogg builders assemble a codec header and a comment header and
 * pass them with the packets to OggFile, which does the paging through libogg. Nothing is encoded
 * here; packets arrive already coded, with their granule positions set by the caller.
 */
#include "audio/codecs/peer_files.h"

#include <ogg/ogg.h>
#include <speex/speex.h>
#include <speex/speex_header.h>

namespace webrtc {
namespace peer_files {

std::string ToS16Le(const std::vector<int16_t> &samples) {
  std::string bytes;
  bytes.reserve(2 * samples.size());
  for (int16_t sample : samples) {
    const uint16_t value = static_cast<uint16_t>(sample);
    bytes.push_back(static_cast<char>(value & 0xFF));
    bytes.push_back(static_cast<char>(value >> 8));
  }
  return bytes;
}

// An odd last byte is dropped by the division.
std::vector<int16_t> FromS16Le(const std::string &bytes) {
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    // Goes through uint8_t because char may be signed: 0xFE would otherwise widen to a negative
    // int, and the OR would overwrite the high byte with ones.
    const auto low = static_cast<uint8_t>(bytes[2 * i]);
    const auto high = static_cast<uint8_t>(bytes[2 * i + 1]);
    samples[i] = static_cast<int16_t>(low | high << 8);
  }
  return samples;
}

namespace {

void PutLe16(std::string &out, uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

void PutLe32(std::string &out, uint32_t value) {
  PutLe16(out, static_cast<uint16_t>(value & 0xFFFF));
  PutLe16(out, static_cast<uint16_t>(value >> 16));
}

// A comment header: the magic (empty for Speex), the vendor string and no user comments.
std::string CommentHeader(const std::string &magic) {
  const std::string vendor = "telvo";
  std::string out = magic;
  PutLe32(out, static_cast<uint32_t>(vendor.size()));
  out += vendor;
  PutLe32(out, 0);
  return out;
}

// The headers on pages of their own, then one page per audio packet.
std::string OggFile(const std::vector<std::string> &headers,
                    const std::vector<OggPacket> &packets) {
  ogg_stream_state stream;
  // The fixed serial number makes equal input give equal file bytes.
  ogg_stream_init(&stream, 0x7E1F0);
  std::string file;
  auto flush = [&]() {
    ogg_page page;
    // Flushing forces out a page even if it is not full, which is what puts each packet on pages
    // of its own. It loops because a packet too large for one page is spread over several.
    while (ogg_stream_flush(&stream, &page) != 0) {
      file.append(reinterpret_cast<const char *>(page.header), page.header_len);
      file.append(reinterpret_cast<const char *>(page.body), page.body_len);
    }
  };
  int64_t number = 0;
  auto add = [&](const std::string &bytes, int64_t granule, bool last) {
    ogg_packet packet = {};
    // libogg's field is not const, but ogg_stream_packetin copies the bytes, so the string is
    // neither changed nor needed afterwards.
    packet.packet = reinterpret_cast<unsigned char *>(const_cast<char *>(bytes.data()));
    packet.bytes = static_cast<long>(bytes.size());
    // The first packet opens the stream; the counter must therefore be read here before the
    // increment below.
    packet.b_o_s = number == 0;
    packet.e_o_s = last;
    packet.granulepos = granule;
    packet.packetno = number++;
    ogg_stream_packetin(&stream, &packet);
    flush();
  };
  for (const std::string &header : headers) {
    add(header, 0, false);
  }
  for (size_t i = 0; i < packets.size(); ++i) {
    add(packets[i].bytes, packets[i].granule, i + 1 == packets.size());
  }
  ogg_stream_clear(&stream);
  return file;
}

} // namespace

std::string OggOpusFile(int channels, int input_rate, const std::vector<OggPacket> &packets) {
  // The fields add up to the 19 bytes of an Opus identification header, with multi-byte values
  // little-endian as the format requires.
  std::string head = "OpusHead";
  head.push_back(1); // version
  head.push_back(static_cast<char>(channels));
  PutLe16(head, 0); // pre-skip
  PutLe32(head, static_cast<uint32_t>(input_rate));
  PutLe16(head, 0);  // output gain
  head.push_back(0); // mapping family: mono or stereo, no table
  return OggFile({head, CommentHeader("OpusTags")}, packets);
}

std::string OggSpeexFile(int rate, int frames_per_packet, const std::vector<OggPacket> &packets) {
  // Any rate other than 8000 or 16000 selects the ultra-wideband mode.
  const SpeexMode *mode = speex_lib_get_mode(rate == 8000    ? SPEEX_MODEID_NB
                                             : rate == 16000 ? SPEEX_MODEID_WB
                                                             : SPEEX_MODEID_UWB);
  SpeexHeader header;
  speex_init_header(&header, rate, 1, mode);
  // Set after speex_init_header, which fills in the whole structure and would overwrite it.
  header.frames_per_packet = frames_per_packet;
  int size = 0;
  char *bytes = speex_header_to_packet(&header, &size);
  // Copied before the release below, since libspeex allocated the buffer and it must go back
  // through speex_header_free.
  const std::string head(bytes, static_cast<size_t>(size));
  speex_header_free(bytes);
  return OggFile({head, CommentHeader("")}, packets);
}

} // namespace peer_files
} // namespace webrtc
