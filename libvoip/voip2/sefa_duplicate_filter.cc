/*
 * Walks each batch in order against a running maximum that is kept between calls for the latest
 * stream session.
 */
#include "libvoip/voip2/sefa_duplicate_filter.h"

namespace voip2 {

std::vector<bool> SefaDuplicateFilter::Filter(const std::string &stream_session,
                                              const std::vector<uint32_t> &sequence_numbers) {
  std::vector<bool> keep(sequence_numbers.size(), true);
  if (stream_session.empty())
    return keep;
  // A changed session text starts from 0, which below means that no number was seen yet, so even
  // number 1 is kept.
  uint32_t current = stream_session == stream_session_ ? highest_ : 0;
  for (size_t i = 0; i < sequence_numbers.size(); ++i) {
    const uint32_t number = sequence_numbers[i];
    if (number == 0)
      continue;
    if (current != 0 && current >= number) {
      keep[i] = false;
      ++dropped_;
      continue;
    }
    current = number;
  }
  stream_session_ = stream_session;
  highest_ = current;
  return keep;
}

} // namespace voip2
