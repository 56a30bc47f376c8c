// The capabilities, message kinds and tags of the Trelo transport.
#ifndef LIBVOIP_VOIP2_PROTOCOL_TRELO_CONSTANTS_H_
#define LIBVOIP_VOIP2_PROTOCOL_TRELO_CONSTANTS_H_

#include <cstddef>
#include <cstdint>

namespace voip2 {

// Holds the wire values that the Trelo writer and reader must agree on, so changing one alters the
// message format for both.
constexpr size_t kTreloCapabilitySize = 16;
// The extra element holds the literal's terminator; copy and compare exactly kTreloCapabilitySize
// bytes, as the value itself contains zero bytes.
constexpr char kTreloVideoCapability[kTreloCapabilitySize + 1] =
    "\x09\x46\x13\x51\x4C\x7F\x11\xD1\x82\x22\x44\x45\x53\x54\x00\x00";
constexpr char kTreloAudioCapability[kTreloCapabilitySize + 1] =
    "\x09\x46\x13\x50\x4C\x7F\x11\xD1\x82\x22\x44\x45\x53\x54\x00\x00";

// Message kinds.
constexpr uint32_t kTreloInvite = 1;
constexpr uint32_t kTreloAccept = 2;
constexpr uint32_t kTreloDecline = 3;
constexpr uint32_t kTreloDeclineBusy = 7;
constexpr uint32_t kTreloTransportMsg = 8;
// Read as a kind of decline; the Trelo writer does not send it.
constexpr uint32_t kTreloHandledElsewhere = 9;

// TLV tags.
constexpr uint16_t kTreloTagStun = 1;
constexpr uint16_t kTreloTagUdpRelays = 2;
constexpr uint16_t kTreloTagTcpRelays = 3;
constexpr uint16_t kTreloTagSignalingData = 4;

} // namespace voip2

#endif // LIBVOIP_VOIP2_PROTOCOL_TRELO_CONSTANTS_H_
