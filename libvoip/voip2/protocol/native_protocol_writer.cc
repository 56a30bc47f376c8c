/*
 * Builds one JSON object per call message and posts it as compact text. Invite, accept, decline
 * and transport messages start from CallMessage, which sets the four members they share, and add
 * their own; the server request builds a smaller object itself. All of them leave through Send,
 * the one place that sets the outgoing kind and serialises.
 */
#include "libvoip/voip2/protocol/native_protocol_writer.h"

#include "libvoip/voip2/protocol/json_text.h"

namespace voip2 {

void NativeProtocolWriter::WriteIceConfigRequest(const std::string &peer,
                                                 const im::SessionGuid &session, bool) {
  Json::Value message(Json::objectValue);
  message["type"] = "ice_config_request";
  message["user_id"] = peer;
  // With a zero GUID the member is left out, though Send still passes the GUID on to Post.
  if (!session.IsZero())
    message["sessionGuid"] = session.ToString();
  Send(peer, session, message, false);
}

void NativeProtocolWriter::WriteInvite(const std::string &peer, const im::SessionGuid &session,
                                       const std::string &signaling_data,
                                       const im::SessionAllocPrms &, bool video) {
  Json::Value message = CallMessage("invite", peer, session, signaling_data);
  // Written even when false, because ReadNativeMessage refuses an invite or accept without a
  // boolean here.
  message["video"] = video;
  Send(peer, session, message, false);
}

void NativeProtocolWriter::WriteDecline(const std::string &peer, const im::SessionGuid &session,
                                        const std::string &signaling_data, bool busy) {
  Json::Value message = CallMessage("decline", peer, session, signaling_data);
  // A plain decline has no subtype; ReadNativeMessage then gives kDeclined, and kBusy for "busy".
  if (busy)
    message["subtype"] = "busy";
  Send(peer, session, message, true);
}

void NativeProtocolWriter::WriteAccept(const std::string &peer, const im::SessionGuid &session,
                                       const std::string &signaling_data, bool video) {
  Json::Value message = CallMessage("accept", peer, session, signaling_data);
  message["video"] = video;
  Send(peer, session, message, false);
}

void NativeProtocolWriter::WriteTransportMsg(const std::string &peer,
                                             const im::SessionGuid &session,
                                             const std::string &signaling_data) {
  Send(peer, session, CallMessage("transport_msg", peer, session, signaling_data), false);
}

Json::Value NativeProtocolWriter::CallMessage(const char *type, const std::string &peer,
                                              const im::SessionGuid &session,
                                              const std::string &signaling_data) {
  Json::Value message(Json::objectValue);
  message["type"] = type;
  message["user_id"] = peer;
  message["sessionGuid"] = session.ToString();
  // Sent even when empty. The order of these assignments does not reach the wire, since
  // ToCompactJson sorts members by key.
  message["signaling_data"] = signaling_data;
  return message;
}

void NativeProtocolWriter::Send(const std::string &peer, const im::SessionGuid &session,
                                const Json::Value &message, bool final_message) const {
  Post(peer, session, kOutgoingNative, im::ToCompactJson(message), final_message);
}

} // namespace voip2
