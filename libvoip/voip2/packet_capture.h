// The packet capture of call traffic: while enabled it runs under the account id of the first
// running session (in peer order) and stops when no session is running. "voip.w" only.
#ifndef LIBVOIP_VOIP2_PACKET_CAPTURE_H_
#define LIBVOIP_VOIP2_PACKET_CAPTURE_H_

#include "base/thread_checker.h"
#include "libvoip/voip2/session_base.h"
#include "transport/transport_mgr.h"

namespace voip2 {

class PacketCapture {
public:
  explicit PacketCapture(voip::TransportMgr *transport) : transport_(transport) {}

  // From the page; enabling twice starts one capture.
  void Enable(bool on, const SessionMap<SessionBase> &sessions);
  // After a call is accepted or started and after a session ended.
  void Follow(const SessionMap<SessionBase> &sessions);

  bool running() const { return running_; }

private:
  voip::TransportMgr *const transport_;
  bool enabled_ = false;
  bool running_ = false;
  talk_base::ThreadChecker thread_checker_{"PacketCapture"};
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_PACKET_CAPTURE_H_
