// Reads a YUV4MPEG2 stream of 4:2:0 pictures: the stream header (size, rate, colour space) and
// one picture at a time, rewinding to the first picture at the end. Everything read is checked
// against the header; a damaged stream gives an error, never a read past what it holds. One
// thread at a time.
#ifndef PLATFORM_VIDEO_SOURCE_Y4M_READER_H_
#define PLATFORM_VIDEO_SOURCE_Y4M_READER_H_

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace video_source {

class Y4mReader {
public:
  // Largest picture side accepted; bigger headers are refused before anything is allocated.
  static constexpr int kMaxSide = 4096;
  // Longest header or frame line accepted.
  static constexpr size_t kMaxLine = 1024;

  enum class ReadResult { kPicture, kEnd, kError };

  // Reads the stream header; false with `error()` set when it is not a usable stream.
  bool Open(std::unique_ptr<std::istream> stream);
  bool OpenFile(const std::string &path);

  int width() const { return width_; }
  int height() const { return height_; }
  // Frames per second rounded, at least 1; 30 when the header gives no rate.
  int fps() const { return fps_; }
  const std::string &error() const { return error_; }
  size_t picture_bytes() const { return picture_.size(); }

  // The next picture into picture(); kEnd after the last complete one; kError (with error())
  // for a bad frame line or a truncated picture.
  ReadResult ReadPicture();
  // Back to the first picture.
  bool Rewind();
  const std::vector<uint8_t> &picture() const { return picture_; }

private:
  bool ParseHeader(const std::string &line);
  bool ReadLine(std::string *line);

  std::unique_ptr<std::istream> stream_;
  std::streampos first_picture_ = 0;
  int width_ = 0;
  int height_ = 0;
  int fps_ = 30;
  std::string error_;
  std::vector<uint8_t> picture_;
};

} // namespace video_source

#endif // PLATFORM_VIDEO_SOURCE_Y4M_READER_H_
