/*
 * Formats each call message as a query text and posts it. CallParameters supplies the fields the
 * call messages share, the write method adds its own, and WriteQueryText sorts and encodes them.
 * Invites, declines and transport messages first branch on the kind of peer: the group form posts
 * under its own message kind and returns early. Configuration requests bypass CallParameters and
 * use WriteIceConfigQuery.
 */
#include "libvoip/voip2/protocol/sefa_protocol_writer.h"

#include "libvoip/voip2/protocol/sefa_capability.h"
#include "libvoip/voip2/protocol/server_list.h"

namespace voip2 {
namespace {

bool IsGroupChat(const std::string &peer) { return peer.find("@chat.gorsa") != std::string::npos; }

} // namespace

void SefaProtocolWriter::WriteIceConfigRequest(const std::string &peer,
                                               const im::SessionGuid &session, bool pstn) {
  Post(peer, session, kOutgoingSefaConfig, WriteIceConfigQuery(peer, session, pstn), false);
}

void SefaProtocolWriter::WriteInvite(const std::string &peer, const im::SessionGuid &session,
                                     const std::string &signaling_data,
                                     const im::SessionAllocPrms &alloc, bool video) {
  if (IsGroupChat(peer)) {
    // The null session keeps "guidSession" out of the text, but the sink still receives the
    // session beside it. Servers and the video flag aren't sent for a group.
    Post(peer, session, kOutgoingSefaGroupChat,
         WriteQueryText(CallParameters(peer, nullptr, signaling_data, "VCHAT_INVITE")), false);
    return;
  }
  QueryParameters parameters = CallParameters(peer, &session, signaling_data, "INVITE");
  // An empty list is still written, as a name with no value. The reader's invite needs the three
  // list fields to be present.
  parameters["stun_ip_list"] = JoinServerList(alloc.stun);
  parameters["tcp_relay_ip_list"] = JoinServerList(alloc.tcp_relays);
  parameters["udp_relay_ip_list"] = JoinServerList(alloc.udp_relays);
  parameters["uuidCapability"] = video ? kSefaVideoCapability : kSefaAudioCapability;
  Post(peer, session, kOutgoingSefaPerson, WriteQueryText(parameters), false);
}

// Posts with the final flag set in both branches, unlike the other messages. The busy flag has an
// effect for a person only; a group decline has a single subtype.
void SefaProtocolWriter::WriteDecline(const std::string &peer, const im::SessionGuid &session,
                                      const std::string &signaling_data, bool busy) {
  if (IsGroupChat(peer)) {
    Post(peer, session, kOutgoingSefaGroupChat,
         WriteQueryText(CallParameters(peer, nullptr, signaling_data, "VCHAT_DECLINE")), true);
    return;
  }
  QueryParameters parameters =
      CallParameters(peer, &session, signaling_data, busy ? "BUSY" : "DECLINE");
  // A decline has no video argument to choose by, so the capability is fixed.
  parameters["uuidCapability"] = kSefaVideoCapability;
  Post(peer, session, kOutgoingSefaPerson, WriteQueryText(parameters), true);
}

void SefaProtocolWriter::WriteAccept(const std::string &peer, const im::SessionGuid &session,
                                     const std::string &signaling_data, bool video) {
  QueryParameters parameters = CallParameters(peer, &session, signaling_data, "ACCEPT");
  // The receiver learns from this text whether the call was accepted with video.
  parameters["uuidCapability"] = video ? kSefaVideoCapability : kSefaAudioCapability;
  Post(peer, session, kOutgoingSefaPerson, WriteQueryText(parameters), false);
}

void SefaProtocolWriter::WriteTransportMsg(const std::string &peer, const im::SessionGuid &session,
                                           const std::string &signaling_data) {
  if (IsGroupChat(peer)) {
    Post(peer, session, kOutgoingSefaGroupChat,
         WriteQueryText(CallParameters(peer, nullptr, signaling_data, "VCHAT_SIGNALLING_DATA")),
         false);
    return;
  }
  QueryParameters parameters = CallParameters(peer, &session, signaling_data, "SIGNALLING_DATA");
  // Fixed as in a decline: it says nothing about whether the session uses video.
  parameters["uuidCapability"] = kSefaVideoCapability;
  Post(peer, session, kOutgoingSefaPerson, WriteQueryText(parameters), false);
}

// The session is a pointer so that group messages can pass null for "no session text". A non-null
// session is written even when it is the zero value, unlike in WriteIceConfigQuery. Callers may
// add fields in any order, since the map sorts them.
QueryParameters SefaProtocolWriter::CallParameters(const std::string &peer,
                                                   const im::SessionGuid *session,
                                                   const std::string &signaling_data,
                                                   const char *subtype) {
  QueryParameters parameters{
      {"signalling_json", signaling_data}, {"subtype", subtype}, {"t", peer}, {"version", "1"}};
  if (session != nullptr)
    parameters["guidSession"] = session->ToString();
  return parameters;
}

} // namespace voip2
