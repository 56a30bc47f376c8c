// Drops Sefa events that the event stream delivers again: within one event-stream session a
// sequence number at or below the highest one handled is a repeat. Lives on "voip.w".
#ifndef LIBVOIP_VOIP2_SEFA_DUPLICATE_FILTER_H_
#define LIBVOIP_VOIP2_SEFA_DUPLICATE_FILTER_H_

#include <cstdint>
#include <string>
#include <vector>

namespace voip2 {

class SefaDuplicateFilter {
public:
  // Returns, for each of `sequence_numbers` in order, whether it is to be handled. Number 0
  // carries no order and is always handled; an empty stream text filters nothing and leaves the
  // stored state alone.
  std::vector<bool> Filter(const std::string &stream_session,
                           const std::vector<uint32_t> &sequence_numbers);

  // Counts the events dropped as repeats.
  uint64_t dropped() const { return dropped_; }

private:
  std::string stream_session_;
  uint32_t highest_ = 0;
  uint64_t dropped_ = 0;
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_SEFA_DUPLICATE_FILTER_H_
