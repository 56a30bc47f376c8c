// A middleman on the media path to a TURN server: a forwarder in front of the server that answers
// each client's ZRTP (carried in Send indications or ChannelData) with a ZRTP session of its own
// and keeps the server's ZRTP from the clients, so that each side agrees keys with the middleman,
// not with its peer. Everything else passes as it came.
#ifndef TOOLS_CALL_DRIVER_ZRTP_MIDDLEMAN_H_
#define TOOLS_CALL_DRIVER_ZRTP_MIDDLEMAN_H_

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <list>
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

  // With a hold on the service as well: makes the session that answers `account`'s side and
  // gives its Hello hash, for the service to hand that account in place of its peer's. `seen` is
  // where the service notes the hashes the accounts signalled (a JSON object), so that each side's
  // Hello finds the session made for its account. Before Start.
  std::string SessionFor(const std::string &account);
  void SetSignalledHashes(const std::string &seen) { seen_path_ = seen; }

  // False with a reason when no socket can be had.
  bool Start(std::string *reason);
  uint16_t port() const { return forwarder_.port(); }

  // The clients whose ZRTP reached the middleman, and those it sent ZRTP to.
  size_t clients() const;
  size_t answered_clients() const;
  // The SAS (as the page shows it) of each of its sessions that agreed keys.
  std::vector<std::string> SecuredSas() const;

private:
  struct Side {
    std::unique_ptr<voip::ZrtpSession> session;
    std::string account; // the one it was made for; empty for any client
    sockaddr_in client{};
    bool heard = false;
    bool answered = false;
    std::string peer; // the XOR-PEER-ADDRESS value the client sends its ZRTP to
  };

  Side &NewSide(const std::string &name);
  // On the forwarder's thread.
  bool OnDatagram(bool from_client, const sockaddr_in &client, const std::string &datagram);
  // The client's side, made or picked at its first ZRTP message `first`.
  Side &SideOf(const sockaddr_in &client, const std::string &first);
  // The account whose signalled hash is that of the Hello `message`; empty for none.
  std::string AccountOfHello(const std::string &message) const;
  void SendZrtp(Side &side, const uint8_t *data, size_t length);

  mutable std::mutex lock_;
  std::list<Side> sides_;
  std::map<uint64_t, Side *> side_of_client_;
  std::map<uint64_t, std::map<uint16_t, std::string>> channel_peers_; // client -> channel -> peer
  std::string seen_path_;
  std::vector<std::string> secured_sas_;
  uint32_t next_transaction_ = 1;
  // Last, so that it stops forwarding before the sessions go.
  talk_base::LossyUdpForwarder forwarder_;
};

} // namespace call_driver

#endif // TOOLS_CALL_DRIVER_ZRTP_MIDDLEMAN_H_
