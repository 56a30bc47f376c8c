// The signalling data texts the engine writes for its own call messages: invites with the group's
// peer list, answers, and the group-call announcements. Pure functions over the session map on
// "voip.w"; the local descriptions come from the peers' transports.
#ifndef LIBVOIP_VOIP2_SESSION_SIGNALING_H_
#define LIBVOIP_VOIP2_SESSION_SIGNALING_H_

#include <cstdint>
#include <string>

#include "libvoip/voip2/protocol/conf_peer.h"
#include "libvoip/voip2/session_base.h"

namespace voip2 {

// The other members of the call that an invite to `peer` names: every calling or active session
// but the peer's own and the mask peer's, which is never announced.
ConfPeerMap InvitePeerList(const SessionMap<SessionBase> &sessions, const std::string &peer);

std::string BuildInviteSignaling(const SessionMap<SessionBase> &sessions, const std::string &peer,
                                 const std::string &local_description, uint32_t accept_timeout_sec,
                                 bool fast_connect);
std::string BuildAcceptSignaling(uint32_t timeout_sec, bool fast_connect,
                                 const std::string &local_description);
std::string BuildAddMeSignaling(bool audio, bool video, const std::string &local_description,
                                uint32_t first_connect_timeout_sec);
std::string BuildAlreadyInvitedSignaling(bool already_invited);

// These announce a member and are empty when it has no session (or, for the accepted peer, no
// active one).
std::string BuildAcceptedPeerSignaling(const SessionBase *member, uint32_t timeout_sec);
std::string BuildInvitedPeerSignaling(const SessionBase *member, uint32_t accept_timeout_sec,
                                      bool video);
std::string BuildRemovePeerSignaling(const SessionBase *member);

} // namespace voip2

#endif // LIBVOIP_VOIP2_SESSION_SIGNALING_H_
