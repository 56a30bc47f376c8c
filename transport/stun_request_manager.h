// The outstanding STUN requests of one port or connection: sends them through a signal, matches
// responses by transaction id and deletes each request when it is answered or has timed out. Runs
// on one thread (the owning port's network thread).
#ifndef TRANSPORT_STUN_REQUEST_MANAGER_H_
#define TRANSPORT_STUN_REQUEST_MANAGER_H_

#include <cstddef>
#include <map>
#include <string>

#include "base/sigslot.h"
#include "base/thread.h"
#include "transport/stun_message.h"

namespace cricket {

class StunRequest;

class StunRequestManager {
public:
  explicit StunRequestManager(talk_base::Thread *thread);
  ~StunRequestManager();
  StunRequestManager(const StunRequestManager &) = delete;
  StunRequestManager &operator=(const StunRequestManager &) = delete;

  // Takes the request; its first transmission happens before Send returns.
  void Send(StunRequest *request);
  void SendDelayed(StunRequest *request, int delay_ms);
  void Remove(StunRequest *request);
  // Deletes every outstanding request.
  void Clear();

  // True when the packet answered an outstanding request (which is then deleted).
  bool CheckResponse(const char *data, size_t size);
  bool CheckResponse(StunMessage *message);

  bool HasRequest(const std::string &id) const { return requests_.count(id) != 0; }
  size_t size() const { return requests_.size(); }
  talk_base::Thread *thread() const { return thread_; }

  sigslot::signal3<const void *, size_t, StunRequest *> SignalSendPacket;

private:
  void Enter(StunRequest *request);

  talk_base::Thread *thread_;
  std::map<std::string, StunRequest *> requests_;
};

} // namespace cricket

#endif // TRANSPORT_STUN_REQUEST_MANAGER_H_
