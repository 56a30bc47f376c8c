// The kinds of remote peer a call session can have, recognised from the peer id's text.
// Pure functions, usable on any thread.
#ifndef LIBVOIP_VOIP2_PEER_ID_H_
#define LIBVOIP_VOIP2_PEER_ID_H_

#include <string>

namespace voip2 {

// The local-only peer that drives the mask channel; only the whole id names it.
extern const char kMaskPeerId[];

bool IsMaskPeer(const std::string &peer_id);
// A telephone number: the id contains "@pstn".
bool IsPstnPeer(const std::string &peer_id);
// A group chat: the session id comes from the chat's id and no relay allocation is asked for.
bool IsGroupChatPeer(const std::string &peer_id);
// The number sent to the service for a telephone peer: the id up to the first "@pstn"; any
// other id is returned whole.
std::string PstnNumber(const std::string &peer_id);

// A media packet of a calling session counts as early media unless it looks like RTCP (second
// byte's payload-type bits in 64..95), with 69 still taken as media.
bool IsEarlyMediaPacket(const unsigned char *data, size_t length);

} // namespace voip2

#endif // LIBVOIP_VOIP2_PEER_ID_H_
