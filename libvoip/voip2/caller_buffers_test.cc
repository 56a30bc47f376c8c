/*
 * Runs both buffer helpers over tables of cases and compares the bytes they leave with the
 * expected ones.
 */
#include "libvoip/voip2/caller_buffers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace voip2 {
namespace {

TEST(CallerBuffersTest, CopyIsCutToTheBufferAndAlwaysTerminated) {
  struct Case {
    const char *name;
    std::string text;
    size_t size;
    std::string expected;
  } cases[] = {{"fits", "camera", 16, "camera"},
               {"exactly one short", std::string(15, 'x'), 16, std::string(15, 'x')},
               {"as long as the buffer", std::string(16, 'x'), 16, std::string(15, 'x')},
               {"much longer", std::string(600, 'y'), 512, std::string(511, 'y')},
               {"empty", "", 8, ""},
               {"one byte", "abc", 1, ""}};
  for (const Case &c : cases) {
    // The extra '#' byte behind the size passed in reveals an overrun: for "one byte" the copy may
    // write only buffer[0], and buffer[1] must stay '#'.
    std::vector<char> buffer(c.size + 1, '#');
    CopyToCallerBuffer(c.text, buffer.data(), c.size);
    EXPECT_EQ(std::string(buffer.data()), c.expected) << c.name;
    EXPECT_EQ(buffer[c.size], '#') << c.name << ": wrote past the buffer";
  }
}

TEST(CallerBuffersTest, PeerListBlockSkipsEmptyIdsAndEndsWithTwoNuls) {
  struct Case {
    const char *name;
    std::vector<std::string> peers;
    // Expected blocks carry an explicit length, since a string built from the literal alone would
    // stop at its first NUL; "a\0b\0\0" is 5 bytes: two ids, a NUL after each and the closing one.
    std::string expected;
  } cases[] = {{"two peers", {"a", "b"}, std::string("a\0b\0\0", 5)},
               {"empty id skipped", {"a", "", "bc"}, std::string("a\0bc\0\0", 6)},
               {"only empty ids", {""}, std::string("\0", 1)}};
  for (const Case &c : cases) {
    std::unique_ptr<char[]> block(NewPeerListBlock(c.peers));
    EXPECT_EQ(std::string(block.get(), c.expected.size()), c.expected) << c.name;
  }
}

} // namespace
} // namespace voip2
