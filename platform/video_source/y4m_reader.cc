#include "platform/video_source/y4m_reader.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace video_source {
namespace {

constexpr char kMagic[] = "YUV4MPEG2";
constexpr char kFrameTag[] = "FRAME";

// A positive decimal number of at most 9 digits, the whole text.
bool ParsePositive(const std::string &text, long *value) {
  if (text.empty() || text.size() > 9)
    return false;
  for (char c : text)
    if (c < '0' || c > '9')
      return false;
  *value = std::strtol(text.c_str(), nullptr, 10);
  return *value > 0;
}

} // namespace

bool Y4mReader::OpenFile(const std::string &path) {
  auto file = std::make_unique<std::ifstream>(path, std::ios::binary);
  if (!*file) {
    error_ = "cannot open " + path;
    return false;
  }
  return Open(std::move(file));
}

bool Y4mReader::Open(std::unique_ptr<std::istream> stream) {
  stream_ = std::move(stream);
  width_ = height_ = 0;
  fps_ = 30;
  picture_.clear();
  error_.clear();
  std::string header;
  if (!stream_ || !ReadLine(&header)) {
    error_ = "no stream header";
    return false;
  }
  if (!ParseHeader(header))
    return false;
  first_picture_ = stream_->tellg();
  return true;
}

bool Y4mReader::ReadLine(std::string *line) {
  line->clear();
  char c = 0;
  while (stream_->get(c)) {
    if (c == '\n')
      return true;
    if (line->size() >= kMaxLine)
      return false;
    line->push_back(c);
  }
  return false;
}

bool Y4mReader::ParseHeader(const std::string &line) {
  std::istringstream words(line);
  std::string word;
  if (!(words >> word) || word != kMagic) {
    error_ = "not a YUV4MPEG2 stream";
    return false;
  }
  while (words >> word) {
    const char tag = word[0];
    const std::string value = word.substr(1);
    long number = 0;
    if (tag == 'W' || tag == 'H') {
      if (!ParsePositive(value, &number) || number > kMaxSide) {
        error_ = std::string("bad picture ") + (tag == 'W' ? "width " : "height ") + value;
        return false;
      }
      (tag == 'W' ? width_ : height_) = static_cast<int>(number);
    } else if (tag == 'F') {
      const size_t colon = value.find(':');
      long numerator = 0;
      long denominator = 0;
      if (colon == std::string::npos || !ParsePositive(value.substr(0, colon), &numerator) ||
          !ParsePositive(value.substr(colon + 1), &denominator)) {
        error_ = "bad frame rate " + value;
        return false;
      }
      const long rate = (numerator + denominator / 2) / denominator;
      fps_ = rate < 1 ? 1 : (rate > 1000 ? 1000 : static_cast<int>(rate));
    } else if (tag == 'C') {
      if (value.compare(0, 3, "420") != 0) {
        error_ = "colour space " + value + " is not 4:2:0";
        return false;
      }
    }
    // Interlacing, aspect and comment words do not change how the pictures are read.
  }
  if (width_ == 0 || height_ == 0) {
    error_ = "header without picture size";
    return false;
  }
  const size_t luma = static_cast<size_t>(width_) * height_;
  const size_t chroma = static_cast<size_t>((width_ + 1) / 2) * ((height_ + 1) / 2);
  picture_.assign(luma + 2 * chroma, 0);
  return true;
}

Y4mReader::ReadResult Y4mReader::ReadPicture() {
  if (!stream_ || picture_.empty()) {
    error_ = "stream not open";
    return ReadResult::kError;
  }
  std::string line;
  if (!ReadLine(&line)) {
    if (line.empty() && stream_->eof())
      return ReadResult::kEnd;
    error_ = "bad frame line";
    return ReadResult::kError;
  }
  if (line.compare(0, sizeof(kFrameTag) - 1, kFrameTag) != 0) {
    error_ = "bad frame line";
    return ReadResult::kError;
  }
  stream_->read(reinterpret_cast<char *>(picture_.data()),
                static_cast<std::streamsize>(picture_.size()));
  if (stream_->gcount() != static_cast<std::streamsize>(picture_.size())) {
    error_ = "truncated picture";
    return ReadResult::kError;
  }
  return ReadResult::kPicture;
}

bool Y4mReader::Rewind() {
  if (!stream_)
    return false;
  stream_->clear();
  stream_->seekg(first_picture_);
  return static_cast<bool>(*stream_);
}

} // namespace video_source
