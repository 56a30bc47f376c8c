#include "base/file_stream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "testing/temp_folder.h"

namespace talk_base {
namespace {

class FileStreamTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_FALSE(temp_.path().empty()); }
  std::string Path(const std::string &name) const { return temp_.path() + name; }

  TempFolder temp_;
  FileStream stream_;
};

TEST_F(FileStreamTest, ClosedStreamAnswersEndOfStream) {
  char byte = 0;
  size_t count = 7;
  EXPECT_EQ(SS_CLOSED, stream_.GetState());
  EXPECT_EQ(SR_EOS, stream_.Read(&byte, 1, &count, nullptr));
  EXPECT_EQ(SR_EOS, stream_.Write("x", 1, &count, nullptr));
  EXPECT_EQ(7u, count);
  EXPECT_FALSE(stream_.Seek(0));
  EXPECT_FALSE(stream_.Tell(&count));
  EXPECT_FALSE(stream_.GetSize(&count));
  EXPECT_FALSE(stream_.GetReadable(&count));
  EXPECT_FALSE(stream_.SetUnbuffered());
  stream_.Close();
}

TEST_F(FileStreamTest, FailedOpensLeaveTheStreamClosedWithTheirError) {
  struct Case {
    std::string path;
    const char *mode;
    int error;
  } cases[] = {
      {Path("missing"), "rb", ENOENT},
      {Path("no/such/folder/file"), "wb", ENOENT},
      {std::string("a\0b", 3), "rb", -1},
      {"", "rb", -1},
  };
  ASSERT_TRUE(temp_.WriteFile("present", "p"));
  for (const Case &c : cases) {
    ASSERT_TRUE(stream_.Open(Path("present"), "rb", nullptr));
    int error = 0;
    EXPECT_FALSE(stream_.Open(c.path, c.mode, &error)) << c.path;
    EXPECT_EQ(c.error, error) << c.path;
    EXPECT_EQ(SS_CLOSED, stream_.GetState()) << c.path;
  }
}

TEST_F(FileStreamTest, WritesThenReadsBackWithPositionsAndSizes) {
  int error = 0;
  ASSERT_TRUE(stream_.Open(Path("f"), "w+b", &error));
  EXPECT_EQ(SS_OPEN, stream_.GetState());
  size_t written = 0;
  EXPECT_EQ(SR_SUCCESS, stream_.Write("hello world", 11, &written, &error));
  EXPECT_EQ(11u, written);
  size_t size = 0;
  EXPECT_TRUE(stream_.GetSize(&size));
  EXPECT_EQ(11u, size);

  ASSERT_TRUE(stream_.Seek(6));
  size_t position = 0;
  EXPECT_TRUE(stream_.Tell(&position));
  EXPECT_EQ(6u, position);
  EXPECT_TRUE(stream_.GetReadable(&size));
  EXPECT_EQ(5u, size);

  char buffer[16] = {};
  size_t read = 0;
  EXPECT_EQ(SR_SUCCESS, stream_.Read(buffer, sizeof(buffer), &read, &error));
  EXPECT_EQ("world", std::string(buffer, read));
  EXPECT_EQ(SR_EOS, stream_.Read(buffer, sizeof(buffer), &read, &error));
  read = 9;
  EXPECT_EQ(SR_SUCCESS, stream_.Read(buffer, 0, &read, &error));
  EXPECT_EQ(0u, read);

  // Past the end there is nothing left to read.
  ASSERT_TRUE(stream_.Seek(100));
  EXPECT_TRUE(stream_.GetReadable(&size));
  EXPECT_EQ(0u, size);
  stream_.Close();
  EXPECT_EQ(SS_CLOSED, stream_.GetState());
  EXPECT_TRUE(FileStream::SizeOfFile(Path("f"), &size));
  EXPECT_EQ(11u, size);
  EXPECT_FALSE(FileStream::SizeOfFile(Path("missing"), &size));
}

TEST_F(FileStreamTest, ReadOnlyFileRefusesWritesWithAnError) {
  ASSERT_TRUE(temp_.WriteFile("ro", "abc"));
  ASSERT_TRUE(stream_.Open(Path("ro"), "rb", nullptr));
  int error = 0;
  EXPECT_EQ(SR_ERROR, stream_.Write("x", 1, nullptr, &error));
  EXPECT_NE(0, error);
}

TEST_F(FileStreamTest, UnbufferedWritesReachTheFileAtOnce) {
  ASSERT_TRUE(stream_.Open(Path("u"), "wb", nullptr));
  ASSERT_TRUE(stream_.SetUnbuffered());
  ASSERT_EQ(SR_SUCCESS, stream_.WriteAll("now", 3, nullptr, nullptr));
  EXPECT_EQ("now", temp_.ReadFile("u"));
}

TEST_F(FileStreamTest, ReadsLinesOneByteAtATime) {
  ASSERT_TRUE(temp_.WriteFile("lines", "first\r\nsecond\n\nlast"));
  ASSERT_TRUE(stream_.Open(Path("lines"), "rb", nullptr));
  std::string line;
  const char *expected[] = {"first\r", "second", "", "last"};
  for (const char *text : expected) {
    EXPECT_EQ(SR_SUCCESS, stream_.ReadLine(&line)) << text;
    EXPECT_EQ(text, line);
  }
  EXPECT_EQ(SR_EOS, stream_.ReadLine(&line));
  EXPECT_EQ("", line);
}

TEST_F(FileStreamTest, KeepsPositionsAndSizesPastTwoGigabytes) {
  ASSERT_TRUE(stream_.Open(Path("large"), "w+b", nullptr));
  const size_t three_gib = size_t{3} << 30;
  ASSERT_TRUE(stream_.Seek(three_gib));
  if (stream_.Write("z", 1, nullptr, nullptr) != SR_SUCCESS)
    GTEST_SKIP() << "the temporary file system cannot hold a sparse 3 GiB file";
  size_t value = 0;
  EXPECT_TRUE(stream_.Tell(&value));
  EXPECT_EQ(three_gib + 1, value);
  EXPECT_TRUE(stream_.GetSize(&value));
  EXPECT_EQ(three_gib + 1, value);
  ASSERT_TRUE(stream_.Seek(three_gib));
  char byte = 0;
  EXPECT_EQ(SR_SUCCESS, stream_.Read(&byte, 1, nullptr, nullptr));
  EXPECT_EQ('z', byte);
  stream_.Close();
  EXPECT_TRUE(FileStream::SizeOfFile(Path("large"), &value));
  EXPECT_EQ(three_gib + 1, value);
}

} // namespace
} // namespace talk_base
