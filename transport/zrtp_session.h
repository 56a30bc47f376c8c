// The ZRTP session of a peer's transport, as the call engine sees it: its reported state.
#ifndef TRANSPORT_ZRTP_SESSION_H_
#define TRANSPORT_ZRTP_SESSION_H_

#include <cstdint>

namespace voip {

class ZrtpSession {
public:
  // 0 (initial) and 11 mean media not yet secured; the SAS is read only in state 1.
  enum ZrtpState : int32_t {
    kZrtpInitial = 0,
    kZrtpSecure = 1,
    kZrtpNotSecured = 11,
  };
};

} // namespace voip

#endif // TRANSPORT_ZRTP_SESSION_H_
