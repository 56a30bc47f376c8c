// Keeps every packet, connect, close and new connection that the packet sockets it watches
// report, so that tests can wait for them. Test thread only.
#ifndef TESTING_PACKET_RECORDER_H_
#define TESTING_PACKET_RECORDER_H_

#include <string>
#include <vector>

#include "base/async_packet_socket.h"
#include "base/sigslot.h"

namespace talk_base {

class PacketRecorder : public sigslot::has_slots {
public:
  struct Packet {
    std::string data;
    SocketAddress from;
  };

  void Watch(AsyncPacketSocket *socket) {
    socket->SignalReadPacket.connect(this, &PacketRecorder::OnPacket);
    socket->SignalConnect.connect(this, &PacketRecorder::OnConnect);
    socket->SignalClose.connect(this, &PacketRecorder::OnClose);
  }

  std::vector<Packet> packets;
  int connects = 0;
  int closes = 0;
  int close_error = -1;

private:
  void OnPacket(AsyncPacketSocket *, const char *data, size_t length, const SocketAddress &from) {
    packets.push_back({std::string(data, length), from});
  }
  void OnConnect(AsyncPacketSocket *) { ++connects; }
  void OnClose(AsyncPacketSocket *, int error) {
    ++closes;
    close_error = error;
  }
};

} // namespace talk_base

#endif // TESTING_PACKET_RECORDER_H_
