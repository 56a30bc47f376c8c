// What a peer transport reports to its owner, the transport manager. Called on "network".
#ifndef LIBVOIP_TRANSPORT_MANAGER_J_TRANSPORT_OBSERVER_H_
#define LIBVOIP_TRANSPORT_MANAGER_J_TRANSPORT_OBSERVER_H_

#include <cstddef>
#include <string>

#include "transport/candidate.h"
#include "transport/connection_state.h"
#include "transport/zrtp_session.h"

namespace voip {

class JTransportObserver {
public:
  // The local candidates may be announced for the first time.
  virtual void OnLocalDescriptionReady(const std::string &peer) = 0;
  virtual void OnConnectionState(const std::string &peer, ConnectionState audio,
                                 const cricket::Candidate &audio_local, ConnectionState video,
                                 const cricket::Candidate &video_local) = 0;
  virtual void OnMediaPacket(const std::string &peer, bool audio, const unsigned char *data,
                             size_t size) = 0;
  // New local candidates are waiting to be announced.
  virtual void OnLocalCandidatesChanged(const std::string &peer) = 0;
  // `sas` is set in the secure state only.
  virtual void OnZrtpState(const std::string &peer, ZrtpSession::ZrtpState state, int code,
                           const std::string &sas) = 0;

protected:
  virtual ~JTransportObserver() = default;
};

} // namespace voip

#endif // LIBVOIP_TRANSPORT_MANAGER_J_TRANSPORT_OBSERVER_H_
