#include "platform/video_source/virtual_camera.h"

#include <chrono>

#include "platform/video_source/moving_pattern.h"
#include "platform/video_source/picture_packing.h"

namespace video_source {
namespace {

constexpr PixelFormat kOffered[] = {PixelFormat::kI420, PixelFormat::kYUY2, PixelFormat::kNV12,
                                    PixelFormat::kRGB24};

constexpr PatternSize kPatternSizes[] = {{320, 240, 30}, {640, 480, 30}, {1280, 720, 15}};

I420Planes PlanesOf(std::vector<uint8_t> *picture, int width, int height) {
  I420Planes planes;
  planes.y = picture->data();
  planes.y_stride = width;
  planes.uv_stride = (width + 1) / 2;
  planes.u = planes.y + width * height;
  planes.v = planes.u + planes.uv_stride * ((height + 1) / 2);
  return planes;
}

int64_t NowMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::vector<PixelFormat> OrDefault(std::vector<PixelFormat> pixel_formats) {
  if (pixel_formats.empty())
    pixel_formats.assign(std::begin(kOffered), std::end(kOffered));
  return pixel_formats;
}

} // namespace

std::unique_ptr<VirtualCamera> VirtualCamera::CreatePattern(std::vector<PixelFormat> pixel_formats,
                                                            std::vector<PatternSize> sizes) {
  if (sizes.empty())
    sizes.assign(std::begin(kPatternSizes), std::end(kPatternSizes));
  std::unique_ptr<VirtualCamera> camera(new VirtualCamera());
  for (PixelFormat pixel_format : OrDefault(std::move(pixel_formats)))
    for (const PatternSize &size : sizes) {
      VideoFormat format;
      format.width = size.width;
      format.height = size.height;
      format.fps = size.fps;
      format.pixel_format = pixel_format;
      format.rates = {size.fps, size.fps / 2};
      camera->formats_.push_back(format);
    }
  return camera;
}

std::unique_ptr<VirtualCamera>
VirtualCamera::CreateFromY4m(const std::string &path, std::vector<PixelFormat> pixel_formats) {
  std::unique_ptr<VirtualCamera> camera(new VirtualCamera());
  camera->y4m_path_ = path;
  auto reader = std::make_unique<Y4mReader>();
  if (!reader->OpenFile(path)) {
    camera->open_error_ = reader->error();
    return camera;
  }
  for (PixelFormat pixel_format : OrDefault(std::move(pixel_formats))) {
    VideoFormat format;
    format.width = reader->width();
    format.height = reader->height();
    format.fps = reader->fps();
    format.pixel_format = pixel_format;
    camera->formats_.push_back(format);
  }
  camera->reader_ = std::move(reader);
  return camera;
}

VirtualCamera::~VirtualCamera() { Stop(); }

bool VirtualCamera::Start(const VideoFormat &format, SampleSink sink, std::string *error) {
  Stop();
  if (format.pixel_format == PixelFormat::kMJPEG) {
    *error = "no MJPEG encoder";
    return false;
  }
  const VideoFormat *offered = nullptr;
  for (const VideoFormat &candidate : formats_)
    if (candidate.width == format.width && candidate.height == format.height &&
        candidate.pixel_format == format.pixel_format && format.fps <= candidate.fps)
      offered = &candidate;
  if (offered == nullptr) {
    *error = open_error_.empty() ? "format not offered" : open_error_;
    return false;
  }
  if (reader_ && !reader_->Rewind()) {
    *error = "cannot rewind " + y4m_path_;
    return false;
  }
  const int fps = format.fps > 0 ? format.fps : offered->fps;
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = false;
  }
  thread_ = std::thread(&VirtualCamera::Run, this, *offered, fps, std::move(sink));
  return true;
}

void VirtualCamera::Stop() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable())
    thread_.join();
}

bool VirtualCamera::NextPicture(uint32_t sequence, const VideoFormat &format,
                                std::vector<uint8_t> *i420) {
  if (!reader_) {
    DrawTestPattern(sequence, format.width, format.height,
                    PlanesOf(i420, format.width, format.height));
    return true;
  }
  Y4mReader::ReadResult result = reader_->ReadPicture();
  if (result == Y4mReader::ReadResult::kEnd && reader_->Rewind())
    result = reader_->ReadPicture();
  if (result != Y4mReader::ReadResult::kPicture)
    return false;
  *i420 = reader_->picture();
  return true;
}

void VirtualCamera::Run(VideoFormat format, int fps, SampleSink sink) {
  std::vector<uint8_t> i420(PictureBytes(PixelFormat::kI420, format.width, format.height));
  std::vector<uint8_t> packed(PictureBytes(format.pixel_format, format.width, format.height));
  const auto interval = std::chrono::microseconds(1000000 / fps);
  auto due = std::chrono::steady_clock::now();
  format.fps = fps;
  for (uint32_t sequence = 0;; ++sequence) {
    {
      std::unique_lock<std::mutex> hold(lock_);
      if (wake_.wait_until(hold, due, [this] { return stopping_; }))
        return;
    }
    due += interval;
    if (!NextPicture(sequence, format, &i420))
      return;
    PackFromI420(PlanesOf(&i420, format.width, format.height), format.width, format.height,
                 format.pixel_format, packed.data());
    VideoSample sample;
    sample.data = packed.data();
    sample.size = packed.size();
    sample.format = format;
    sample.time_us = NowMicroseconds();
    sample.sequence = sequence;
    sink(sample);
  }
}

} // namespace video_source
