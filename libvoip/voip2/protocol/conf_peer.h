// One member of a group call's peer list as signalling data carries it, keyed by email. A plain
// value.
#ifndef LIBVOIP_VOIP2_PROTOCOL_CONF_PEER_H_
#define LIBVOIP_VOIP2_PROTOCOL_CONF_PEER_H_

#include <map>
#include <string>

namespace voip2 {

struct ConfPeer {
  bool support_conf = false;
  bool audio = false;
  bool video = false;
  bool confirmed = false;
  std::string invited_by;
};

using ConfPeerMap = std::map<std::string, ConfPeer>;

} // namespace voip2

#endif // LIBVOIP_VOIP2_PROTOCOL_CONF_PEER_H_
