// One outstanding STUN transaction: its request message, the retransmission schedule and the
// hooks that a subclass fills in. Lives on its manager's thread (the owning port's network
// thread); its retransmissions are delayed messages to itself there.
#ifndef TRANSPORT_STUN_REQUEST_H_
#define TRANSPORT_STUN_REQUEST_H_

#include <cstdint>
#include <memory>
#include <string>

#include "base/message_handler.h"
#include "transport/stun_message.h"

namespace cricket {

class StunRequestManager;

class StunRequest : public talk_base::MessageHandler {
public:
  // Transmissions before the request gives up.
  static constexpr int kMaxSends = 9;
  static constexpr int kBaseDelayMs = 100;
  static constexpr int kMaxDelayFactor = 16;
  static constexpr uint32_t kTransmitMessageId = 1;

  StunRequest();
  // Takes `message`, which gets a fresh transaction id.
  explicit StunRequest(std::unique_ptr<StunMessage> message);
  ~StunRequest() override;

  // Transmits, or on timeout reports and deletes itself.
  void OnMessage(talk_base::Message *message) override;

  virtual void Prepare(StunMessage *message);
  virtual void OnResponse(StunMessage *response);
  virtual void OnErrorResponse(StunMessage *response);
  virtual void OnTimeout();
  virtual int GetNextDelay();

  // Milliseconds since the latest transmission, and since the first: an answer may be to any.
  int Elapsed() const;
  int ElapsedSinceFirstSend() const;

  const std::string &id() const { return id_; }
  const StunMessage *msg() const { return msg_.get(); }
  StunMessage *msg() { return msg_.get(); }
  int count() const { return count_; }

protected:
  int count_ = 0;
  bool timeout_ = false;
  StunRequestManager *manager_ = nullptr;

private:
  friend class StunRequestManager;

  std::string id_;
  std::unique_ptr<StunMessage> msg_;
  uint32_t tstamp_ = 0;
  uint32_t first_sent_ = 0;
};

} // namespace cricket

#endif // TRANSPORT_STUN_REQUEST_H_
