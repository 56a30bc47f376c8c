// A TCP endpoint on one network: a listening socket whose address is a "tcp" candidate, the
// sockets accepted on it, and outgoing framed TCP connections to the peer's "tcp" and "ssltcp"
// candidates. Network thread.
#ifndef TRANSPORT_TCP_PORT_H_
#define TRANSPORT_TCP_PORT_H_

#include <cstdint>
#include <list>
#include <memory>

#include "base/async_packet_socket.h"
#include "transport/port.h"

namespace cricket {

class TCPPort : public Port {
public:
  static constexpr uint32_t kExpireAcceptedMessageId = 2;
  // An accepted socket that no connection adopts within this time is closed, so connectors that
  // never authenticate cannot pile sockets up.
  static constexpr int kAcceptedSocketTimeoutMs = 10000;

  static TCPPort *Create(talk_base::Thread *thread, talk_base::PacketSocketFactory *factory,
                         talk_base::Network *network, uint32_t ip, int min_port, int max_port,
                         bool allow_listen);
  ~TCPPort() override;

  void OnMessage(talk_base::Message *message) override;
  void PrepareAddress() override;
  Connection *CreateConnection(const Candidate &remote, CandidateSource origin) override;
  int SendTo(const void *data, size_t size, const talk_base::SocketAddress &address,
             bool payload) override;
  int SetOption(talk_base::Socket::Option option, int value) override;
  virtual int GetOption(talk_base::Socket::Option option, int *value);
  int GetError() override { return error_; }

  size_t accepted_count() const { return accepted_.size(); }
  talk_base::AsyncPacketSocket *listen_socket() const { return listen_socket_.get(); }

private:
  struct Accepted {
    talk_base::SocketAddress remote;
    std::unique_ptr<talk_base::AsyncPacketSocket> socket;
    uint32_t accepted_at;
  };

  TCPPort(talk_base::Thread *thread, talk_base::PacketSocketFactory *factory,
          talk_base::Network *network, uint32_t ip, int min_port, int max_port, bool allow_listen);
  bool Init();
  void OnNewConnection(talk_base::AsyncPacketSocket *listener,
                       talk_base::AsyncPacketSocket *socket);
  void OnAddressReady(talk_base::AsyncPacketSocket *socket,
                      const talk_base::SocketAddress &address);
  void OnAcceptedReadPacket(talk_base::AsyncPacketSocket *socket, const char *data, size_t size,
                            const talk_base::SocketAddress &remote);
  std::list<Accepted>::iterator FindAccepted(const talk_base::SocketAddress &remote);

  bool allow_listen_;
  std::unique_ptr<talk_base::AsyncPacketSocket> listen_socket_;
  int error_ = 0;
  std::list<Accepted> accepted_;
};

} // namespace cricket

#endif // TRANSPORT_TCP_PORT_H_
