// The messenger's service between the hosts of a call, as the demo driver plays it: learns each
// host's own account (and the instance it went to) from the page commands sent to it, and turns
// a host's outgoing signalling ("voip_data" events) into the "voip_data" command for the host
// whose account the message inside names (the event's "from" is the sender's own account).
// Signalling for an account no host has yet is held until a host takes that account, as the service
// keeps messages for a peer that is not online. A host's relay configuration request is answered by
// the relay itself, with the servers it was given (none: the call goes direct). One thread.
#ifndef TOOLS_CALL_DRIVER_SIGNAL_RELAY_H_
#define TOOLS_CALL_DRIVER_SIGNAL_RELAY_H_

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace call_driver {

struct Delivery {
  size_t host = 0;  // the receiving host's index
  std::string line; // the script line to send it
};

class SignalRelay {
public:
  explicit SignalRelay(size_t hosts);

  // The "ice_servers" entries of the configuration answers: a JSON array; false (and nothing
  // changed) for any other text.
  bool SetIceServers(const std::string &servers);

  // Only relayed candidates go on to the peer, so that the media path runs through the relay
  // servers even where the hosts could reach each other directly.
  void SetRelayOnly(bool relay_only) { relay_only_ = relay_only; }

  // A middleman with a hold on the service: each account named in `given` (a JSON object) gets
  // that ZRTP Hello hash in place of its peer's; false (and nothing changed) for other text.
  bool SetZrtpHashes(const std::string &given);
  // The Hello hash each account signalled itself.
  const std::map<std::string, std::string> &signalled_zrtp_hashes() const {
    return signalled_hashes_;
  }

  // A script line the driver sent to the host as it stands; what was held for the account it
  // sets, in the order it came, to be sent after that line.
  std::vector<Delivery> NoteSentLine(size_t host, const std::string &line);
  // A line the host wrote for its page; the deliveries it makes when it is signalling for a known
  // peer. Signalling that can never be delivered is dropped and counted. With servers set,
  // the invite of a new session also brings both sides an "ice_configuration" for it.
  std::vector<Delivery> Relay(size_t host, const std::string &page_line);

  const std::string &account(size_t host) const { return hosts_[host].account; }
  size_t delivered() const { return delivered_; }
  size_t dropped() const { return dropped_; }
  size_t held() const { return held_.size(); }
  size_t ice_answers() const { return ice_answers_; }
  size_t ice_pushes() const { return ice_pushes_; }
  size_t candidates_taken() const { return candidates_taken_; }

private:
  // What the driver knows of a host from the lines it sent.
  struct Host {
    size_t created = 0; // instances created so far
    size_t current = 0; // the one plain lines go to; 0 for none
    std::string account;
    size_t account_instance = 0; // the instance that took the account, the main one
    int next_seq = 1;
  };

  struct Held {
    std::string peer;
    std::string body; // with its peer member set
  };

  void Drop(size_t host, const std::string &why);
  Delivery Deliver(size_t host, const std::string &body);
  // To the host that has the peer's account, or held until one takes it.
  void SendOrHold(const std::string &peer, const std::string &body,
                  std::vector<Delivery> *deliveries);
  std::string IceConfiguration(const std::string &peer, const std::string &session) const;

  std::vector<Host> hosts_;
  std::vector<Held> held_;
  std::string ice_servers_ = "[]";
  bool has_servers_ = false;
  std::set<std::string> pushed_sessions_;
  size_t ice_answers_ = 0;
  size_t ice_pushes_ = 0;
  bool relay_only_ = false;
  std::map<std::string, std::string> given_hashes_;
  std::map<std::string, std::string> signalled_hashes_;
  size_t candidates_taken_ = 0;
  size_t delivered_ = 0;
  size_t dropped_ = 0;
};

} // namespace call_driver

#endif // TOOLS_CALL_DRIVER_SIGNAL_RELAY_H_
