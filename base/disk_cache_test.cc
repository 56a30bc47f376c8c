#include "base/disk_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "testing/temp_folder.h"

namespace talk_base {
namespace {

class DiskCacheTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(cache_.Initialize(folder_.path() + "cache", 100)); }

  // Locks, writes the streams and unlocks; true when every step worked.
  bool Store(const std::string &id, const std::string &body) {
    if (!cache_.LockResource(id))
      return false;
    std::unique_ptr<StreamInterface> stream(cache_.WriteResource(id, 1));
    if (!stream || stream->WriteAll(body.data(), body.size(), nullptr, nullptr) != SR_SUCCESS)
      return false;
    stream.reset();
    return cache_.UnlockResource(id);
  }

  std::string Read(const std::string &id) {
    std::unique_ptr<StreamInterface> stream(cache_.ReadResource(id, 1));
    if (!stream)
      return "<none>";
    std::string text, line;
    char buffer[64];
    size_t read;
    while (stream->Read(buffer, sizeof(buffer), &read, nullptr) == SR_SUCCESS)
      text.append(buffer, read);
    return text;
  }

  TempFolder folder_;
  DiskCache cache_;
};

TEST_F(DiskCacheTest, FileNamesEscapeTheId) {
  EXPECT_EQ(folder_.path() + "cache/GET_http%3a%2f%2fh%2fa%3fb.0",
            cache_.IdToFilename("GET_http://h/a?b", 0));
  EXPECT_EQ(folder_.path() + "cache/a%25b%5c%7c%22%3c%3e%2a.1",
            cache_.IdToFilename("a%b\\|\"<>*", 1));
}

TEST_F(DiskCacheTest, LockingAndReading) {
  EXPECT_TRUE(cache_.DeleteResource("unknown"));
  EXPECT_FALSE(cache_.HasResource("a"));
  ASSERT_TRUE(cache_.LockResource("a"));
  EXPECT_FALSE(cache_.LockResource("a")) << "another writer holds it";
  std::unique_ptr<StreamInterface> writer(cache_.WriteResource("a", 1));
  ASSERT_NE(nullptr, writer);
  EXPECT_EQ(nullptr, cache_.ReadResource("a", 1)) << "locked";
  ASSERT_EQ(SR_SUCCESS, writer->WriteAll("0123456789", 10, nullptr, nullptr));
  ASSERT_TRUE(cache_.UnlockResource("a"));
  EXPECT_EQ(nullptr, cache_.ReadResource("a", 1)) << "still unlocking while the writer is open";
  EXPECT_FALSE(cache_.DeleteResource("a"));
  writer.reset();
  EXPECT_EQ(10u, cache_.total_size());
  EXPECT_EQ("0123456789", Read("a"));
  EXPECT_EQ(nullptr, cache_.ReadResource("a", 2)) << "never written";
  {
    std::unique_ptr<StreamInterface> reader(cache_.ReadResource("a", 1));
    EXPECT_FALSE(cache_.LockResource("a")) << "a reader holds it";
    EXPECT_FALSE(cache_.DeleteResource("a"));
  }
  EXPECT_TRUE(cache_.DeleteResource("a"));
  EXPECT_EQ(0u, cache_.total_size());
  EXPECT_FALSE(cache_.HasResource("a"));
}

TEST_F(DiskCacheTest, OldestEntriesGoWhenTheLimitIsPassed) {
  ASSERT_TRUE(Store("first", std::string(60, 'x')));
  ASSERT_TRUE(Store("second", std::string(30, 'y')));
  EXPECT_TRUE(cache_.HasResource("first"));
  // Closing the last writer of an unlocking entry past the limit drops the oldest one.
  ASSERT_TRUE(Store("third", std::string(40, 'z')));
  EXPECT_FALSE(cache_.HasResource("first"));
  EXPECT_TRUE(cache_.HasResource("second"));
  EXPECT_TRUE(cache_.HasResource("third"));
  EXPECT_EQ(70u, cache_.total_size());
  // Rewriting an entry replaces its size instead of adding to it.
  ASSERT_TRUE(Store("third", std::string(10, 'w')));
  EXPECT_EQ(40u, cache_.total_size());
  EXPECT_EQ(std::string(10, 'w'), Read("third"));
}

} // namespace
} // namespace talk_base
