// One decoded incoming signalling message, as every transport reader produces it. A plain value.
#ifndef LIBVOIP_VOIP2_PROTOCOL_PROTOCOL_READER_RESULT_H_
#define LIBVOIP_VOIP2_PROTOCOL_PROTOCOL_READER_RESULT_H_

#include <cstdint>
#include <string>

#include "libvoip/voip2/protocol/session_alloc_prms.h"
#include "libvoip/voip2/protocol/session_guid.h"

namespace voip2 {

struct ProtocolReaderResult {
  enum Kind : int32_t {
    kUnknown = -1,
    kConfigReply = 0, // relay or telephone-gateway allocation without a session
    kInvite = 1,
    kAccept = 2,
    kDecline = 3,
    kRinging = 4,
    kSignalingData = 5,
    kMissedCall = 6,
    kIceConfig = 7, // allocation for an existing session
  };
  enum DeclineEx : int32_t {
    kNoReason = -1,
    kDeclined = 0,
    kHandledByAnotherInstance = 1,
    kBusy = 2,
    kIncompatibleVersion = 3,
    kNoHardware = 4,
    kError = 5,
  };

  // True for the kinds that name a peer: their sender must be that peer.
  bool IsCallMessage() const { return kind >= kInvite && kind <= kMissedCall; }

  int32_t kind = kUnknown;
  bool from_call_settings = false;
  std::string peer;
  im::SessionGuid session;
  im::SessionAllocPrms alloc;
  bool video = false;
  uint32_t timestamp = 0; // seconds
  int32_t seq_num = 0;
  std::string signaling_data;
  DeclineEx decline_reason = kNoReason;
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_PROTOCOL_PROTOCOL_READER_RESULT_H_
