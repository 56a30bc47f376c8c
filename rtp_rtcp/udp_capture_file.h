// Writes UDP datagrams into a classic pcap file (Ethernet, IPv4 127.0.0.1) for tshark to read.
// Test support only; one thread.
#ifndef RTP_RTCP_UDP_CAPTURE_FILE_H_
#define RTP_RTCP_UDP_CAPTURE_FILE_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace webrtc {

class UdpCaptureFile {
public:
  // False when `path` cannot be created.
  bool Open(const std::string &path);
  // One datagram from `source_port` to `destination_port`, `time_ms` after the capture's start.
  void Write(const std::vector<uint8_t> &payload, uint16_t source_port, uint16_t destination_port,
             uint32_t time_ms);
  void Close();
  ~UdpCaptureFile() { Close(); }

private:
  FILE *file_ = nullptr;
};

} // namespace webrtc

#endif // RTP_RTCP_UDP_CAPTURE_FILE_H_
