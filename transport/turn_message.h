// A TURN message (RFC 5766): a STUN message of the relay methods. Network thread.
#ifndef TRANSPORT_TURN_MESSAGE_H_
#define TRANSPORT_TURN_MESSAGE_H_

#include <cstdint>

#include "transport/stun_message.h"

namespace cricket {

enum TurnMessageType : uint16_t {
  TURN_ALLOCATE_REQUEST = 0x0003,
  TURN_ALLOCATE_RESPONSE = 0x0103,
  TURN_ALLOCATE_ERROR_RESPONSE = 0x0113,
  TURN_REFRESH_REQUEST = 0x0004,
  TURN_CREATE_PERMISSION_REQUEST = 0x0008,
  TURN_CHANNEL_BIND_REQUEST = 0x0009,
  TURN_SEND_INDICATION = 0x0016,
  TURN_DATA_INDICATION = 0x0017,
};

// Error codes from TURN servers (class × 100 + number).
constexpr int TURN_ERROR_UNAUTHORIZED = 401;
constexpr int TURN_ERROR_ALLOCATION_MISMATCH = 437;
constexpr int TURN_ERROR_STALE_NONCE = 438;

// REQUESTED-TRANSPORT: UDP (17) in the top byte.
constexpr uint32_t kTurnTransportUdp = 17u << 24;

class TurnMessage : public StunMessage {};

} // namespace cricket

#endif // TRANSPORT_TURN_MESSAGE_H_
