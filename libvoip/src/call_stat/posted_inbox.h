// Carries fixed-size reports from any thread to a handler's thread without an allocation per
// report: the items wait in one reused buffer and each posted message (without payload) takes
// the oldest. Post from any thread; Take and Clear on the handler's thread.
#ifndef LIBVOIP_SRC_CALL_STAT_POSTED_INBOX_H_
#define LIBVOIP_SRC_CALL_STAT_POSTED_INBOX_H_

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "base/message_handler.h"
#include "base/thread.h"

namespace voip {
namespace call_stat {

template <class T> class PostedInbox {
public:
  // Stores `item` and posts `id` under one lock, so items leave in the order of their messages.
  void Post(talk_base::Thread *thread, talk_base::MessageHandler *handler, uint32_t id,
            const T &item) {
    std::lock_guard<std::mutex> hold(lock_);
    items_.push_back(item);
    thread->Post(handler, id);
  }

  // The oldest item, once per message; empty when Clear dropped it.
  std::optional<T> Take() {
    std::lock_guard<std::mutex> hold(lock_);
    if (head_ == items_.size())
      return std::nullopt;
    std::optional<T> item(std::move(items_[head_++]));
    if (head_ == items_.size()) {
      // Keeps the capacity for the next reports.
      items_.clear();
      head_ = 0;
    }
    return item;
  }

  // With the handler's queued messages cleared at the same time.
  void Clear() {
    std::lock_guard<std::mutex> hold(lock_);
    items_.clear();
    head_ = 0;
  }

private:
  std::mutex lock_;
  std::vector<T> items_;
  size_t head_ = 0;
};

} // namespace call_stat
} // namespace voip

#endif // LIBVOIP_SRC_CALL_STAT_POSTED_INBOX_H_
