// A member of a group call as a ringing invite keeps it until the user accepts and the member
// becomes a session of its own. A plain value on "voip.w".
#ifndef LIBVOIP_VOIP2_CONF_PEER_STATE_H_
#define LIBVOIP_VOIP2_CONF_PEER_STATE_H_

#include <cstdint>
#include <deque>
#include <map>
#include <string>

namespace voip2 {

struct ConfPeerState {
  bool confirmed = false;     // joined the group (listed so, "acceptedPeer" or "addMe")
  bool send_add_me = false;   // after accepting, this side asks the member with "addMe"
  bool asked_to_join = false; // the member itself asked with "addMe"
  bool supports_group = false;
  bool audio = false;
  bool video = false;
  uint32_t stamp = 0;       // ms; identity of the member's invite timer
  uint32_t timeout_sec = 0; // how long an unconfirmed member may take to join
  std::string invited_by;
  std::deque<std::string> pending_signaling; // waits for the member's session
};

using ConfPeerStates = std::map<std::string, ConfPeerState>;

} // namespace voip2

#endif // LIBVOIP_VOIP2_CONF_PEER_STATE_H_
