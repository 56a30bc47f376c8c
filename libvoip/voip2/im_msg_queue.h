// The queue between the signalling writers and the host's connection: every outgoing signalling
// message passes through it. With delivery confirmation on, confirmable messages are numbered,
// sent one at a time per (session, peer), repeated until the host reports them delivered and
// dropped three minutes after they were queued. Lives on "voip.w" and takes no lock.
#ifndef LIBVOIP_VOIP2_IM_MSG_QUEUE_H_
#define LIBVOIP_VOIP2_IM_MSG_QUEUE_H_

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "base/thread_checker.h"
#include "libvoip/voip2/voip_types.h"

namespace voip2 {

class ImMsgQueueObserver {
public:
  // index 0: no delivery result is wanted.
  virtual void OnImMsgDeliver(const std::string &account_id, VoipOutgoingMsg kind,
                              const std::vector<uint8_t> &bytes, unsigned index) = 0;

protected:
  virtual ~ImMsgQueueObserver() = default;
};

class ImMsgQueue {
public:
  static constexpr int kRepeatDelayMs = 4000;
  static constexpr uint32_t kGiveUpAfterMs = 180001;
  static constexpr unsigned kLastIndex = 4095;

  // Makes OnRepeatTimer(index) run on the queue's thread after delay_ms (0: as soon as it can).
  using RepeatTimerPoster = std::function<void(unsigned index, int delay_ms)>;

  ImMsgQueue(ImMsgQueueObserver *observer, RepeatTimerPoster post_repeat_timer);
  ImMsgQueue(const ImMsgQueue &) = delete;
  ImMsgQueue &operator=(const ImMsgQueue &) = delete;

  // session_id: the session's 16 identifier bytes; peer_id keys the message's group.
  void Send(const std::string &session_id, const std::string &account_id,
            const std::string &peer_id, VoipOutgoingMsg kind, std::vector<uint8_t> bytes,
            bool flush);
  void EnableConfirmation() {
    thread_checker_.Check(__func__);
    confirmation_enabled_ = true;
  }
  void OnDeliveryResult(unsigned index, bool delivered);
  void OnRepeatTimer(unsigned index);

  // Forgets what a session's group still waits to send, as when the peer ended the call.
  void DropPending(const std::string &session_id, const std::string &peer_id) {
    thread_checker_.Check(__func__);
    DropGroup(session_id, peer_id);
  }

  size_t queued_count() const { return records_.size(); }

private:
  struct Record {
    std::string session_id;
    std::string account_id;
    std::string peer_id;
    VoipOutgoingMsg kind;
    std::vector<uint8_t> bytes;
    uint32_t enqueue_time;
  };
  using Group = std::list<unsigned>;

  bool IsConfirmable(VoipOutgoingMsg kind) const;
  unsigned TakeIndex();
  Group *FindGroup(const std::string &session_id, const std::string &peer_id);
  void DropGroup(const std::string &session_id, const std::string &peer_id);
  void Deliver(const Record &record, unsigned index);

  ImMsgQueueObserver *const observer_;
  const RepeatTimerPoster post_repeat_timer_;
  bool confirmation_enabled_ = false;
  unsigned next_index_ = 1;
  // session id -> peer id -> indices, oldest first; only the head is ever sent or repeated.
  std::map<std::string, std::map<std::string, Group>> groups_;
  std::map<unsigned, Record> records_;
  talk_base::ThreadChecker thread_checker_{"ImMsgQueue"};
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_IM_MSG_QUEUE_H_
