// A connection over its own framed TCP socket: accepted by the port, or opened towards the
// peer's "tcp" or "ssltcp" candidate. Owned by its TCP port; network thread.
#ifndef TRANSPORT_TCP_CONNECTION_H_
#define TRANSPORT_TCP_CONNECTION_H_

#include <memory>

#include "base/async_packet_socket.h"
#include "transport/connection.h"

namespace cricket {

class TCPConnection : public Connection {
public:
  // Takes `socket`; without one it connects out itself.
  TCPConnection(Port *port, const Candidate &remote, talk_base::AsyncPacketSocket *socket);
  ~TCPConnection() override;

  int Send(const void *data, size_t size) override;
  int GetError() override { return error_; }

  talk_base::AsyncPacketSocket *socket() const { return socket_.get(); }

private:
  void OnConnect(talk_base::AsyncPacketSocket *socket);
  void OnClose(talk_base::AsyncPacketSocket *socket, int error);
  void OnSocketReadPacket(talk_base::AsyncPacketSocket *socket, const char *data, size_t size,
                          const talk_base::SocketAddress &remote);

  std::unique_ptr<talk_base::AsyncPacketSocket> socket_;
  int error_ = 0;
};

} // namespace cricket

#endif // TRANSPORT_TCP_CONNECTION_H_
