#include "base/memory_stream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace talk_base {
namespace {

std::string Contents(MemoryStream *stream) {
  size_t size = 0;
  stream->GetSize(&size);
  size_t position = 0;
  stream->Tell(&position);
  std::string text(size, '\0');
  stream->Seek(0);
  stream->Read(&text[0], size, nullptr, nullptr);
  stream->Seek(position);
  return text;
}

// Writes `length` bytes at the end and answers the count taken.
size_t WriteAtEnd(MemoryStream *stream, size_t length) {
  size_t size = 0;
  stream->GetSize(&size);
  stream->Seek(size);
  std::string bytes(length, 'w');
  size_t written = 0;
  EXPECT_EQ(SR_SUCCESS, stream->Write(bytes.data(), length, &written, nullptr));
  return written;
}

TEST(MemoryStreamTest, FillsTheRoomLeftBeforeGrowingAtTheEndOfItsCapacity) {
  MemoryStream stream("12345", 5);
  size_t written = 0;
  EXPECT_EQ(SR_SUCCESS, stream.Write("abcdefghij", 10, &written, nullptr));
  EXPECT_EQ(5u, written);
  EXPECT_EQ(SR_SUCCESS, stream.Write("fghij", 5, &written, nullptr));
  EXPECT_EQ(5u, written);
  EXPECT_EQ("abcdefghij", Contents(&stream));
  // Grown to 256: the next write that meets the end fills the rest.
  EXPECT_EQ(246u, WriteAtEnd(&stream, 1000));
}

TEST(MemoryStreamTest, GrowsToTheNextStepOf256OrDoubleItsCapacity) {
  struct Case {
    const char *name;
    std::vector<size_t> writes;
    std::vector<size_t> taken;
  } cases[] = {
      // An empty stream grows to 256 at its first write, even an empty one.
      {"empty write", {0, 300}, {0, 256}},
      {"one byte", {1, 300}, {1, 255}},
      // 256 full: 256 + 10 rounds up to 512, which is also double.
      {"double", {0, 256, 10, 1000}, {0, 256, 10, 246}},
      // 256 full: 256 + 600 rounds up to 1024, more than double.
      {"round up", {0, 256, 600, 1000}, {0, 256, 600, 168}},
  };
  for (const Case &c : cases) {
    MemoryStream stream;
    std::vector<size_t> taken;
    for (size_t length : c.writes)
      taken.push_back(WriteAtEnd(&stream, length));
    EXPECT_EQ(c.taken, taken) << c.name;
  }
}

TEST(MemoryStreamTest, ReadsSeeksAndViewsWithinTheContentOnly) {
  MemoryStream stream("hello world", 11);
  EXPECT_EQ(SS_OPEN, stream.GetState());
  size_t length = 0;
  const void *view = stream.ReadView(&length);
  ASSERT_NE(nullptr, view);
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(view) % 16);
  EXPECT_EQ(11u, length);

  stream.ConsumeRead(6);
  char buffer[32];
  size_t read = 0;
  EXPECT_EQ(SR_SUCCESS, stream.Read(buffer, sizeof(buffer), &read, nullptr));
  EXPECT_EQ("world", std::string(buffer, read));
  EXPECT_EQ(nullptr, stream.ReadView(&length));
  EXPECT_EQ(0u, length);

  EXPECT_TRUE(stream.Seek(11));
  EXPECT_EQ(SR_EOS, stream.Read(buffer, 1, &read, nullptr));
  EXPECT_TRUE(stream.Seek(3));
  EXPECT_FALSE(stream.Seek(12));
  size_t position = 0;
  EXPECT_TRUE(stream.Tell(&position));
  EXPECT_EQ(3u, position);
  size_t readable = 0;
  EXPECT_TRUE(stream.GetReadable(&readable));
  EXPECT_EQ(8u, readable);

  stream.ConsumeRead(100);
  EXPECT_TRUE(stream.Tell(&position));
  EXPECT_EQ(11u, position);

  // Close keeps the content.
  stream.Close();
  EXPECT_EQ("hello world", Contents(&stream));
}

TEST(MemoryStreamTest, RefusedGrowthLeavesTheStreamUnchanged) {
  MemoryStream stream("abc", 3);
  const size_t huge = std::numeric_limits<size_t>::max() / 2;
  int error = 0;
  EXPECT_EQ(SR_ERROR, stream.GrowTo(huge, &error));
  EXPECT_EQ(ENOMEM, error);
  EXPECT_FALSE(stream.Reserve(huge));
  EXPECT_TRUE(stream.Reserve(2));
  EXPECT_TRUE(stream.Reserve(1024));
  EXPECT_EQ("abc", Contents(&stream));
  // A write whose end cannot be represented is refused, not wrapped around.
  ASSERT_TRUE(stream.Seek(3));
  error = 0;
  size_t written = 7;
  EXPECT_EQ(SR_SUCCESS, stream.Write("d", 1, &written, &error));
  EXPECT_EQ(1u, written);
  MemoryStream full;
  WriteAtEnd(&full, 0);
  WriteAtEnd(&full, 256);
  EXPECT_EQ(SR_ERROR, full.Write("x", std::numeric_limits<size_t>::max() - 100, &written, &error));
  EXPECT_EQ(ENOMEM, error);
  EXPECT_EQ(256u, Contents(&full).size());
}

} // namespace
} // namespace talk_base
