// The messenger's call messages on their way in: decoded for the account's protocol, repeats of
// a Sefa stream dropped, each message routed to the call flow's handler for its kind. Messages
// the flow cannot act on are counted and dropped here. Used only on "voip.w".
#ifndef LIBVOIP_VOIP2_INCOMING_SIGNALING_H_
#define LIBVOIP_VOIP2_INCOMING_SIGNALING_H_

#include <cstdint>
#include <string>
#include <vector>

#include "base/thread_checker.h"
#include "libvoip/voip2/call_environment.h"
#include "libvoip/voip2/protocol/protocol_reader_result.h"
#include "libvoip/voip2/sefa_duplicate_filter.h"

namespace voip2 {

// What the call flow does with each kind of message.
class IncomingCallHandler {
public:
  virtual void HandleAllocationReply(const im::SessionAllocPrms &allocation) = 0;
  virtual void HandleIceConfig(const im::SessionGuid &relay_id,
                               const im::SessionAllocPrms &allocation) = 0;
  virtual void HandleInvite(const ProtocolReaderResult &message) = 0;
  virtual void HandleAccept(const std::string &peer_id, const im::SessionGuid &id,
                            const std::string &text, bool video) = 0;
  virtual void HandleRinging(const std::string &peer_id, const im::SessionGuid &id) = 0;
  virtual void HandleDecline(const std::string &peer_id, uint32_t timestamp,
                             const im::SessionGuid &id, const std::string &text,
                             int32_t reason) = 0;
  virtual void HandleMissedCall(const std::string &peer_id, uint32_t timestamp,
                                const im::SessionGuid &id, int32_t reason) = 0;
  virtual void HandleSignalingData(const std::string &peer_id, const im::SessionGuid &id,
                                   const std::string &text) = 0;

protected:
  ~IncomingCallHandler() = default;
};

class IncomingSignaling {
public:
  // Both are borrowed and outlive this object.
  IncomingSignaling(IncomingCallHandler &handler, CallInputCounts &input_counts)
      : handler_(handler), input_counts_(input_counts) {}

  IncomingSignaling(const IncomingSignaling &) = delete;
  IncomingSignaling &operator=(const IncomingSignaling &) = delete;

  // One message of the messenger for an account of `account_type`; `sender` is the messenger's
  // sender text (empty on the page path).
  void ReadVoipMsg(int32_t account_type, int32_t kind, const std::vector<uint8_t> &bytes,
                   const std::string &sender);
  // The call settings blob.
  void ReadVoipBlob(const std::vector<uint8_t> &bytes);

private:
  void Dispatch(const ProtocolReaderResult &message);

  IncomingCallHandler &handler_;
  CallInputCounts &input_counts_;
  SefaDuplicateFilter sefa_filter_;
  talk_base::ThreadChecker thread_checker_{"IncomingSignaling"};
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_INCOMING_SIGNALING_H_
