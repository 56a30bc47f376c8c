#include "transport/stun_request.h"

#include <algorithm>

#include "base/byte_buffer.h"
#include "base/random.h"
#include "base/thread.h"
#include "base/time_utils.h"
#include "transport/stun_request_manager.h"

namespace cricket {

StunRequest::StunRequest() : StunRequest(std::make_unique<StunMessage>()) {}

StunRequest::StunRequest(std::unique_ptr<StunMessage> message)
    : id_(talk_base::CreateRandomString(kStunTransactionIdLength)), msg_(std::move(message)) {
  msg_->SetTransactionId(id_);
}

StunRequest::~StunRequest() {
  if (manager_) {
    manager_->Remove(this);
    manager_->thread()->Clear(this);
  }
}

void StunRequest::OnMessage(talk_base::Message *) {
  if (timeout_) {
    OnTimeout();
    delete this;
    return;
  }
  tstamp_ = talk_base::Time();
  if (count_ == 0)
    first_sent_ = tstamp_;
  talk_base::ByteBuffer buffer;
  msg_->Write(&buffer);
  manager_->SignalSendPacket(buffer.Data(), buffer.Length(), this);
  manager_->thread()->PostDelayed(GetNextDelay(), this, kTransmitMessageId);
}

void StunRequest::Prepare(StunMessage *) {}
void StunRequest::OnResponse(StunMessage *) {}
void StunRequest::OnErrorResponse(StunMessage *) {}
void StunRequest::OnTimeout() {}

int StunRequest::GetNextDelay() {
  const int delay = kBaseDelayMs * std::min(1 << std::min(count_, 4), kMaxDelayFactor);
  if (++count_ == kMaxSends)
    timeout_ = true;
  return delay;
}

int StunRequest::Elapsed() const { return talk_base::TimeDiff(talk_base::Time(), tstamp_); }

int StunRequest::ElapsedSinceFirstSend() const {
  return talk_base::TimeDiff(talk_base::Time(), first_sent_);
}

} // namespace cricket
