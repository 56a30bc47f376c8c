#include "transport/stun_request_manager.h"

#include <cstring>
#include <vector>

#include "transport/stun_request.h"

namespace cricket {
namespace {

constexpr size_t kTransactionIdOffset = 8;

} // namespace

StunRequestManager::StunRequestManager(talk_base::Thread *thread) : thread_(thread) {}

StunRequestManager::~StunRequestManager() {
  while (!requests_.empty()) {
    StunRequest *request = requests_.begin()->second;
    requests_.erase(requests_.begin());
    delete request;
  }
}

void StunRequestManager::Enter(StunRequest *request) {
  request->manager_ = this;
  if (request->msg()->type() == 0) {
    request->msg()->AddAttribute(
        std::make_unique<StunUInt32Attribute>(STUN_ATTR_SYSTEM_MARKER, kStunSystemMarker));
    request->Prepare(request->msg());
  }
  requests_[request->id()] = request;
}

void StunRequestManager::Send(StunRequest *request) {
  Enter(request);
  thread_->Send(request, StunRequest::kTransmitMessageId);
}

void StunRequestManager::SendDelayed(StunRequest *request, int delay_ms) {
  if (delay_ms <= 0) {
    Send(request);
    return;
  }
  Enter(request);
  thread_->PostDelayed(delay_ms, request, StunRequest::kTransmitMessageId);
}

void StunRequestManager::Remove(StunRequest *request) {
  auto entry = requests_.find(request->id());
  if (entry == requests_.end() || entry->second != request)
    return;
  requests_.erase(entry);
  thread_->Clear(request);
}

void StunRequestManager::Clear() {
  std::vector<StunRequest *> doomed;
  for (const auto &entry : requests_)
    doomed.push_back(entry.second);
  for (StunRequest *request : doomed)
    delete request;
}

bool StunRequestManager::CheckResponse(const char *data, size_t size) {
  if (size < kStunHeaderSize)
    return false;
  const std::string id(data + kTransactionIdOffset, kStunTransactionIdLength);
  if (!HasRequest(id))
    return false;
  talk_base::ByteBuffer buffer(data, size);
  StunMessage message;
  if (!message.Read(&buffer))
    return false;
  return CheckResponse(&message);
}

bool StunRequestManager::CheckResponse(StunMessage *message) {
  auto entry = requests_.find(message->transaction_id());
  if (entry == requests_.end())
    return false;
  StunRequest *request = entry->second;
  const int type = message->type();
  if (type == StunSuccessResponseType(request->msg()->type()))
    request->OnResponse(message);
  else if (type == StunErrorResponseType(request->msg()->type()))
    request->OnErrorResponse(message);
  else
    return false;
  // A handler may have cleared this manager's requests; delete only what is still ours.
  entry = requests_.find(message->transaction_id());
  if (entry != requests_.end() && entry->second == request)
    delete request;
  return true;
}

} // namespace cricket
