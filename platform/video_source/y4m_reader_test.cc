#include "platform/video_source/y4m_reader.h"

#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace video_source {
namespace {

std::unique_ptr<std::istream> StreamOf(const std::string &bytes) {
  return std::make_unique<std::istringstream>(bytes);
}

std::string Frame(size_t bytes, char fill) { return "FRAME\n" + std::string(bytes, fill); }

TEST(Y4mReaderTest, HeadersAreReadOrRefusedWithAReason) {
  struct Case {
    const char *name;
    std::string header;
    bool opens;
    int width, height, fps;
  } cases[] = {
      {"plain", "YUV4MPEG2 W8 H4 F30:1 Ip A1:1 C420jpeg\n", true, 8, 4, 30},
      {"ntsc rate rounds", "YUV4MPEG2 W8 H4 F30000:1001\n", true, 8, 4, 30},
      {"no rate gives 30", "YUV4MPEG2 H2 W2\n", true, 2, 2, 30},
      {"odd size", "YUV4MPEG2 W3 H3 F5:1 C420mpeg2 XYSCSS=420MPEG2\n", true, 3, 3, 5},
      {"largest side", "YUV4MPEG2 W4096 H16\n", true, 4096, 16, 30},
      {"wrong magic", "YUV4MPEG W8 H4\n", false, 0, 0, 0},
      {"empty", "", false, 0, 0, 0},
      {"no newline", "YUV4MPEG2 W8 H4", false, 0, 0, 0},
      {"side past the buffer limit", "YUV4MPEG2 W4097 H4\n", false, 0, 0, 0},
      {"huge side", "YUV4MPEG2 W99999999999 H4\n", false, 0, 0, 0},
      {"negative side", "YUV4MPEG2 W-8 H4\n", false, 0, 0, 0},
      {"zero height", "YUV4MPEG2 W8 H0\n", false, 0, 0, 0},
      {"missing height", "YUV4MPEG2 W8\n", false, 0, 0, 0},
      {"zero rate denominator", "YUV4MPEG2 W8 H4 F30:0\n", false, 0, 0, 0},
      {"rate without colon", "YUV4MPEG2 W8 H4 F30\n", false, 0, 0, 0},
      {"4:2:2", "YUV4MPEG2 W8 H4 C422\n", false, 0, 0, 0},
      {"endless line", "YUV4MPEG2 W8 H4 " + std::string(5000, 'X') + "\n", false, 0, 0, 0},
  };
  for (const Case &c : cases) {
    Y4mReader reader;
    EXPECT_EQ(c.opens, reader.Open(StreamOf(c.header))) << c.name;
    EXPECT_EQ(c.opens, reader.error().empty()) << c.name << ": " << reader.error();
    if (c.opens) {
      EXPECT_EQ(c.width, reader.width()) << c.name;
      EXPECT_EQ(c.height, reader.height()) << c.name;
      EXPECT_EQ(c.fps, reader.fps()) << c.name;
    }
  }
}

TEST(Y4mReaderTest, PicturesAreReadInOrderAndRewound) {
  // 4x2 I420 is 8 + 2 + 2 bytes; a 3x3 picture rounds the chroma up to 2x2.
  Y4mReader reader;
  ASSERT_TRUE(reader.Open(StreamOf("YUV4MPEG2 W4 H2\n" + Frame(12, 'a') + Frame(12, 'b'))));
  EXPECT_EQ(12u, reader.picture_bytes());
  ASSERT_EQ(Y4mReader::ReadResult::kPicture, reader.ReadPicture());
  EXPECT_EQ('a', reader.picture()[11]);
  ASSERT_EQ(Y4mReader::ReadResult::kPicture, reader.ReadPicture());
  EXPECT_EQ('b', reader.picture()[0]);
  EXPECT_EQ(Y4mReader::ReadResult::kEnd, reader.ReadPicture());
  ASSERT_TRUE(reader.Rewind());
  ASSERT_EQ(Y4mReader::ReadResult::kPicture, reader.ReadPicture());
  EXPECT_EQ('a', reader.picture()[0]);

  Y4mReader odd;
  ASSERT_TRUE(odd.Open(StreamOf("YUV4MPEG2 W3 H3\n")));
  EXPECT_EQ(9u + 4u + 4u, odd.picture_bytes());
}

TEST(Y4mReaderTest, DamagedPicturesAreErrors) {
  struct Case {
    const char *name;
    std::string body;
  } cases[] = {
      {"truncated last picture", Frame(12, 'a') + Frame(11, 'b')},
      {"frame line missing", Frame(12, 'a') + "FRAMX\n" + std::string(12, 'b')},
      {"frame line without end", Frame(12, 'a') + "FRAME"},
      {"frame line too long", Frame(12, 'a') + "FRAME " + std::string(2000, 'x') + "\n"},
  };
  for (const Case &c : cases) {
    Y4mReader reader;
    ASSERT_TRUE(reader.Open(StreamOf("YUV4MPEG2 W4 H2\n" + c.body))) << c.name;
    EXPECT_EQ(Y4mReader::ReadResult::kPicture, reader.ReadPicture()) << c.name;
    EXPECT_EQ(Y4mReader::ReadResult::kError, reader.ReadPicture()) << c.name;
    EXPECT_FALSE(reader.error().empty()) << c.name;
  }
}

TEST(Y4mReaderTest, AMissingFileIsAnError) {
  Y4mReader reader;
  EXPECT_FALSE(reader.OpenFile("/nonexistent/clip.y4m"));
  EXPECT_NE(std::string::npos, reader.error().find("/nonexistent/clip.y4m"));
  EXPECT_EQ(Y4mReader::ReadResult::kError, reader.ReadPicture());
}

} // namespace
} // namespace video_source
