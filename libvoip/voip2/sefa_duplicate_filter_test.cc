#include "libvoip/voip2/sefa_duplicate_filter.h"

#include <gtest/gtest.h>

namespace voip2 {
namespace {

TEST(SefaDuplicateFilterTest, BatchesInOrder) {
  struct Batch {
    std::string stream;
    std::vector<uint32_t> numbers;
    std::vector<bool> kept;
  };
  const Batch batches[] = {
      {"s1", {5, 5}, {true, false}},                    // a repeat in one batch
      {"s1", {4, 6, 0, 6}, {false, true, true, false}}, // 0 is never dropped
      {"s2", {1, 2}, {true, true}},                     // a new stream starts again
      {"", {1, 1}, {true, true}},                       // no stream text: nothing filtered
      {"s2", {2, 3}, {false, true}},                    // the empty text left the state alone
      {"s1", {1}, {true}},                              // going back to an old stream restarts too
  };
  SefaDuplicateFilter filter;
  int index = 0;
  for (const Batch &b : batches) {
    EXPECT_EQ(filter.Filter(b.stream, b.numbers), b.kept) << "batch " << index;
    ++index;
  }
  EXPECT_EQ(filter.dropped(), 4u);
}

} // namespace
} // namespace voip2
