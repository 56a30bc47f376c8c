// A middleman on the media path to a TURN server: a forwarder in front of the server that answers
// each client's ZRTP (carried in Send indications or ChannelData) with a ZRTP session of its own
// and keeps the server's ZRTP from the clients, so that each side agrees keys with the middleman,
// not with its peer. Everything else passes as it came.
#ifndef TOOLS_CALL_DRIVER_ZRTP_MIDDLEMAN_H_
#define TOOLS_CALL_DRIVER_ZRTP_MIDDLEMAN_H_

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "testing/lossy_udp_forwarder.h"
#include "transport/zrtp_session.h"

namespace call_driver {

class ZrtpMiddleman {
public:
  ZrtpMiddleman(const std::string &server_ip, uint16_t server_port);
  ZrtpMiddleman(const ZrtpMiddleman &) = delete;
  ZrtpMiddleman &operator=(const ZrtpMiddleman &) = delete;

  // False with a reason when no socket can be had.
  bool Start(std::string *reason);
  uint16_t port() const { return forwarder_.port(); }

  // The clients whose ZRTP reached the middleman, and those it sent ZRTP to.
  size_t clients() const;
  size_t answered_clients() const;
  // The SAS of each of its sessions that agreed keys.
  std::vector<std::string> SecuredSas() const;

private:
  struct Side {
    std::unique_ptr<voip::ZrtpSession> session;
    bool heard = false;
    bool answered = false;
    std::string peer;                              // XOR-PEER-ADDRESS value the client sends to
    std::map<uint16_t, std::string> channel_peers; // bound channel -> XOR-PEER-ADDRESS value
  };

  // On the forwarder's thread.
  bool OnDatagram(bool from_client, const sockaddr_in &client, const std::string &datagram);
  Side &SideOf(const sockaddr_in &client);
  void SendZrtp(const sockaddr_in &client, Side &side, const uint8_t *data, size_t length);

  mutable std::mutex lock_;
  std::map<uint64_t, Side> sides_;
  std::vector<std::string> secured_sas_;
  uint32_t next_transaction_ = 1;
  // Last, so that it stops forwarding before the sessions go.
  talk_base::LossyUdpForwarder forwarder_;
};

} // namespace call_driver

#endif // TOOLS_CALL_DRIVER_ZRTP_MIDDLEMAN_H_
