/*
 * Runs a cache in a temporary folder with a limit of 100 bytes and checks how it escapes ids,
 * locks entries, drops old ones and starts again from the files on disk. Store takes a body
 * through lock, write, close and unlock, and Read fetches it through a reader stream. Destroying a
 * stream is what reports its release, so the place where a pointer is reset or leaves its scope
 * decides what the cache allows next.
 */
#include "base/disk_cache.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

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

  // Members are destroyed in reverse order, so the folder object outlives the cache that works in
  // it.
  TempFolder folder_;
  DiskCache cache_;
};

TEST_F(DiskCacheTest, FileNamesEscapeTheId) {
  EXPECT_EQ(folder_.path() + "cache/GET_http%3a%2f%2fh%2fa%3fb.0",
            cache_.IdToFilename("GET_http://h/a?b", 0));
  // The percent sign itself becomes %25, so an id that contains the text %3a cannot share a file
  // with one that contains a colon.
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
  // Closing the writer completes the unlock: from here the entry can be read and its 10 bytes show
  // in the total.
  writer.reset();
  EXPECT_EQ(10u, cache_.total_size());
  EXPECT_EQ("0123456789", Read("a"));
  EXPECT_EQ(nullptr, cache_.ReadResource("a", 2)) << "never written";
  {
    // The reader lives only in this block; its release at the closing brace lets the delete below
    // succeed.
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
  // 60 + 30 + 40 = 130 passes the limit of 100; dropping the oldest entry's 60 leaves 70, so the
  // other two stay.
  EXPECT_FALSE(cache_.HasResource("first"));
  EXPECT_TRUE(cache_.HasResource("second"));
  EXPECT_TRUE(cache_.HasResource("third"));
  EXPECT_EQ(70u, cache_.total_size());
  // Rewriting an entry replaces its size instead of adding to it.
  ASSERT_TRUE(Store("third", std::string(10, 'w')));
  // The 30 of the second entry plus the new 10; adding to the old 40 would give 80.
  EXPECT_EQ(40u, cache_.total_size());
  EXPECT_EQ(std::string(10, 'w'), Read("third"));
}

TEST_F(DiskCacheTest, AnEarlierRunsResourcesAreTakenUp) {
  ASSERT_TRUE(Store("GET_http://h/old?1", std::string(30, 'o')));
  ASSERT_TRUE(Store("GET_http://h/new?2", std::string(40, 'n')));
  EXPECT_NE(0,
            access((folder_.path() + "cache/GET_http%3a%2f%2fh%2fnew%3f2.writing").c_str(), F_OK))
      << "a finished write leaves no marker";
  // A writer that never unlocked, as when the process ended while a response came in.
  ASSERT_TRUE(cache_.LockResource("GET_http://h/cut?3"));
  std::unique_ptr<StreamInterface> cut(cache_.WriteResource("GET_http://h/cut?3", 1));
  ASSERT_EQ(SR_SUCCESS, cut->WriteAll("partial", 7, nullptr, nullptr));
  // The stream is released but the id stays locked, because UnlockResource is not called; the
  // marker therefore remains and tells the next start to discard the file.
  cut.reset();
  // Names the cache never writes, and an older time for one entry.
  ASSERT_TRUE(folder_.WriteFile("cache/notes.txt", "x"));
  ASSERT_TRUE(folder_.WriteFile("cache/GET_http%3A.1", "upper-case escape"));
  ASSERT_TRUE(folder_.WriteFile("cache/trailing.", "no index"));
  // A folder named like stream 1 of an id: a scan that went by names alone would take it for an
  // entry.
  ASSERT_EQ(0, mkdir((folder_.path() + "cache/folder.1").c_str(), 0700));
  const utimbuf old_times = {1000, 1000};
  // Both entries were stored moments apart, so an explicit early time is needed to make this one
  // clearly the oldest.
  ASSERT_EQ(0, utime(cache_.IdToFilename("GET_http://h/old?1", 1).c_str(), &old_times));

  struct Case {
    const char *name;
    size_t limit;
    bool old_kept;
    size_t total;
  } cases[] = {
      {"within the limit", 100, true, 70},
      {"past the limit the oldest goes", 50, false, 40},
  };
  // Both rows work on the same folder, so the limit of 50 comes last: the first row still needs
  // all 30 + 40 = 70 bytes.
  for (const Case &c : cases) {
    DiskCache again;
    ASSERT_TRUE(again.Initialize(folder_.path() + "cache", c.limit)) << c.name;
    EXPECT_EQ(c.old_kept, again.HasResource("GET_http://h/old?1")) << c.name;
    EXPECT_TRUE(again.HasResource("GET_http://h/new?2")) << c.name;
    EXPECT_FALSE(again.HasResource("GET_http://h/cut?3")) << c.name;
    EXPECT_EQ(c.total, again.total_size()) << c.name;
    std::unique_ptr<StreamInterface> body(again.ReadResource("GET_http://h/new?2", 1));
    ASSERT_NE(nullptr, body) << c.name;
    size_t size = 0;
    EXPECT_TRUE(body->GetSize(&size));
    EXPECT_EQ(40u, size) << c.name;
  }
  EXPECT_EQ("", folder_.ReadFile("cache/GET_http%3a%2f%2fh%2fcut%3f3.1")) << "removed";
  EXPECT_EQ("x", folder_.ReadFile("cache/notes.txt")) << "left alone";
}

} // namespace
} // namespace talk_base
