// The account transports and the kinds of signalling message that the protocol writers and
// readers speak; they cross the engine interface unchanged. Plain values.
#ifndef LIBVOIP_VOIP2_PROTOCOL_MESSAGE_KINDS_H_
#define LIBVOIP_VOIP2_PROTOCOL_MESSAGE_KINDS_H_

#include <cstdint>

namespace voip2 {

// The account's transport; it chooses the signalling writer and reader.
enum AccountType : int32_t {
  kAccountSefa = 0,
  kAccountBrel = 1,
  kAccountNative = 2,
  kAccountTrelo = 3,
};

// Kinds of incoming and outgoing signalling messages; the host passes 30 for the page's messages.
enum VoipIncomingMsg : int32_t {
  kIncomingSefaEvents = 0,
  kIncomingSefaConfig = 1,
  kIncomingBrelConfig = 10,
  kIncomingBrelInvite = 11,
  kIncomingBrelCall = 12,
  kIncomingTreloConfig = 20,
  kIncomingTreloCall = 21,
  kIncomingNative = 30,
};
enum VoipOutgoingMsg : int32_t {
  kOutgoingSefaConfig = 0,
  kOutgoingSefaInvite = 1,
  kOutgoingSefaAccept = 2,
  kOutgoingSefaPerson = 1,    // invite, accept, decline, transport message to a person
  kOutgoingSefaGroupChat = 2, // invite, decline, transport message to a group chat
  kOutgoingBrelConfig = 10,
  kOutgoingBrelInvite = 11,
  kOutgoingBrelCall = 12,
  kOutgoingTreloIceConfig = 20,
  kOutgoingTreloPstnConfig = 21,
  kOutgoingTreloCall = 22,
  kOutgoingNative = 30,
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_PROTOCOL_MESSAGE_KINDS_H_
