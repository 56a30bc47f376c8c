// A connection stream for protocol tests: reads hand out queued chunks one at a time, then
// block or report the end; writes are collected (or blocked on demand). Test thread only.
#ifndef TESTING_SCRIPTED_STREAM_H_
#define TESTING_SCRIPTED_STREAM_H_

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>

#include "base/stream_interface.h"

namespace talk_base {

class ScriptedStream : public StreamInterface {
public:
  explicit ScriptedStream(StreamState state = SS_OPEN) : state_(state) {}

  void QueueInput(const std::string &chunk) { input_.push_back(chunk); }
  // After the queued input: end of stream instead of block.
  void set_end_after_input(bool end) { end_after_input_ = end; }
  void set_block_writes(bool block) { block_writes_ = block; }
  void set_state(StreamState state) { state_ = state; }
  const std::string &written() const { return written_; }
  int closes() const { return closes_; }

  StreamState GetState() const override { return state_; }
  StreamResult Read(void *buffer, size_t length, size_t *read, int *) override {
    if (state_ != SS_OPEN)
      return SR_EOS;
    if (input_.empty())
      return end_after_input_ ? SR_EOS : SR_BLOCK;
    std::string &front = input_.front();
    const size_t count = std::min(length, front.size());
    memcpy(buffer, front.data(), count);
    front.erase(0, count);
    if (front.empty())
      input_.pop_front();
    if (read)
      *read = count;
    return SR_SUCCESS;
  }
  StreamResult Write(const void *data, size_t length, size_t *written, int *) override {
    if (state_ != SS_OPEN)
      return SR_EOS;
    if (block_writes_)
      return SR_BLOCK;
    written_.append(static_cast<const char *>(data), length);
    if (written)
      *written = length;
    return SR_SUCCESS;
  }
  void Close() override {
    state_ = SS_CLOSED;
    ++closes_;
  }

private:
  StreamState state_;
  std::deque<std::string> input_;
  bool end_after_input_ = false;
  bool block_writes_ = false;
  std::string written_;
  int closes_ = 0;
};

} // namespace talk_base

#endif // TESTING_SCRIPTED_STREAM_H_
