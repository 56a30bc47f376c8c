/*
 * Assembles every header byte by byte, so the output does not depend on the host's byte order: the
 * capture's own fields go little-endian, the network headers inside a frame big-endian. Open
 * writes the file header that has to precede the records, and Write then appends one record per
 * call. Write does nothing while no file is open.
 */
#include "rtp_rtcp/udp_capture_file.h"

namespace webrtc {
namespace {

void Little32(std::vector<uint8_t> &out, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
void Little16(std::vector<uint8_t> &out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}
void Big16(std::vector<uint8_t> &out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

} // namespace

bool UdpCaptureFile::Open(const std::string &path) {
  Close();
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_)
    return false;
  std::vector<uint8_t> header;
  // Readers tell the byte order of the capture's fields from how this magic lies in the file; it
  // also makes the second timestamp field microseconds.
  Little32(header, 0xA1B2C3D4);
  Little16(header, 2);
  Little16(header, 4);
  Little32(header, 0);
  Little32(header, 0);
  Little32(header, 65535);
  Little32(header, 1); // Ethernet
  std::fwrite(header.data(), 1, header.size(), file_);
  return true;
}

void UdpCaptureFile::Write(const std::vector<uint8_t> &payload, uint16_t source_port,
                           uint16_t destination_port, uint32_t time_ms) {
  if (!file_)
    return;
  std::vector<uint8_t> frame(12, 0); // destination and source MAC
  Big16(frame, 0x0800);
  // IPv4 header without options, checksum computed below.
  const size_t ip_start = frame.size();
  const uint16_t ip_length = static_cast<uint16_t>(20 + 8 + payload.size());
  frame.insert(frame.end(), {0x45, 0});
  Big16(frame, ip_length);
  frame.insert(frame.end(), {0, 0, 0x40, 0, 64, 17, 0, 0, 127, 0, 0, 1, 127, 0, 0, 1});
  uint32_t sum = 0;
  for (size_t i = ip_start; i < ip_start + 20; i += 2)
    sum += (frame[i] << 8) | frame[i + 1];
  // Folds the carries back in for the ones' complement sum. The checksum bytes are still zero
  // here. A payload of 100 bytes sums to 0x1C393, folds to 0xC394 and is stored inverted as
  // 0x3C6B.
  while (sum >> 16)
    sum = (sum & 0xFFFF) + (sum >> 16);
  frame[ip_start + 10] = static_cast<uint8_t>(~sum >> 8);
  frame[ip_start + 11] = static_cast<uint8_t>(~sum);
  Big16(frame, source_port);
  Big16(frame, destination_port);
  Big16(frame, static_cast<uint16_t>(8 + payload.size()));
  Big16(frame, 0); // no UDP checksum
  frame.insert(frame.end(), payload.begin(), payload.end());

  std::vector<uint8_t> record;
  Little32(record, 1700000000 + time_ms / 1000);
  // A time_ms of 1234 becomes 1700000001 s and 234000 us.
  Little32(record, (time_ms % 1000) * 1000);
  Little32(record, static_cast<uint32_t>(frame.size()));
  Little32(record, static_cast<uint32_t>(frame.size()));
  std::fwrite(record.data(), 1, record.size(), file_);
  std::fwrite(frame.data(), 1, frame.size(), file_);
}

void UdpCaptureFile::Close() {
  if (file_)
    std::fclose(file_);
  // Cleared so that a second Close, such as the destructor's, does not close the file twice.
  file_ = nullptr;
}

} // namespace webrtc
