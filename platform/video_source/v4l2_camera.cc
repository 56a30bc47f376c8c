/*
 * Captures pictures from a V4L2 device through memory-mapped buffers and hands each to a sink on a
 * capture thread. Starting negotiates the format, maps and queues the buffers, turns the stream on
 * and only then launches the thread, which waits, dequeues, delivers and requeues until told to
 * stop. The thread uses the descriptor and the buffer list without a lock, so they are set up
 * before it starts and torn down after it is joined. Probing and listing formats open a descriptor
 * of their own and leave the capture state alone.
 */
#include "platform/video_source/v4l2_camera.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <linux/videodev2.h>

namespace video_source {
namespace {

constexpr int kBufferCount = 4;
// The capture thread looks at the stop flag between waits, so this bounds how long an idle device
// can delay Stop.
constexpr int kWaitMs = 100;

struct FormatMapping {
  uint32_t fourcc;
  PixelFormat format;
};
// Order matters to FourccOf, which returns the first row with a given format: kMJPEG stands in two
// rows and gives V4L2_PIX_FMT_MJPEG. BGR24 pairs with kRGB24 because both name pixels stored blue
// byte first.
constexpr FormatMapping kMappings[] = {
    {V4L2_PIX_FMT_YUYV, PixelFormat::kYUY2},   {V4L2_PIX_FMT_UYVY, PixelFormat::kUYVY},
    {V4L2_PIX_FMT_NV12, PixelFormat::kNV12},   {V4L2_PIX_FMT_YUV420, PixelFormat::kI420},
    {V4L2_PIX_FMT_BGR24, PixelFormat::kRGB24}, {V4L2_PIX_FMT_MJPEG, PixelFormat::kMJPEG},
    {V4L2_PIX_FMT_JPEG, PixelFormat::kMJPEG},
};

// On an unknown fourcc, returns false and leaves the output untouched.
bool MapFourcc(uint32_t fourcc, PixelFormat *format) {
  for (const FormatMapping &mapping : kMappings)
    if (mapping.fourcc == fourcc) {
      *format = mapping.format;
      return true;
    }
  return false;
}

uint32_t FourccOf(PixelFormat format) {
  for (const FormatMapping &mapping : kMappings)
    if (mapping.format == format)
      return mapping.fourcc;
  return 0;
}

// Bytes of one row of the first plane when packed tightly.
size_t TightRowBytes(PixelFormat format, int width) {
  switch (format) {
  case PixelFormat::kYUY2:
  case PixelFormat::kUYVY:
    // Two pixels share 4 bytes, so a width of 5 takes 12.
    return static_cast<size_t>((width + 1) / 2) * 4;
  case PixelFormat::kRGB24:
    return static_cast<size_t>(width) * 3;
  default:
    return static_cast<size_t>(width);
  }
}

// Bytes the driver's buffer must hold for one picture with rows of `stride` bytes.
size_t NeededBytes(PixelFormat format, size_t stride, int height) {
  const size_t h = static_cast<size_t>(height);
  switch (format) {
  case PixelFormat::kI420:
  case PixelFormat::kNV12:
    // The two half-width chroma planes of I420 take as much as the one interleaved plane of NV12:
    // 640x480 with stride 640 needs 307200 + 153600 = 460800 bytes.
    return stride * h + stride * ((h + 1) / 2);
  case PixelFormat::kMJPEG:
    // The compressed size is not known beforehand, so just an empty buffer counts as short.
    return 1;
  default:
    return stride * h;
  }
}

// Copies `rows` rows of `row_bytes` from a plane with `stride` into a tight one, bottom-up
// when `flip`.
void CopyRows(const uint8_t *source, size_t stride, size_t row_bytes, int rows, bool flip,
              uint8_t *destination) {
  for (int row = 0; row < rows; ++row) {
    // With 3 rows and flip set, the source rows are read in the order 2, 1, 0.
    const int from = flip ? rows - 1 - row : row;
    std::memcpy(destination + row * row_bytes, source + from * stride, row_bytes);
  }
}

// Asks for intervals by rising index until the driver refuses, and returns whole frames per
// second, highest first and without duplicates.
std::vector<int> FrameRates(V4l2Io &io, int fd, uint32_t fourcc, int width, int height) {
  std::vector<int> rates;
  for (uint32_t index = 0;; ++index) {
    v4l2_frmivalenum interval{};
    interval.index = index;
    interval.pixel_format = fourcc;
    interval.width = static_cast<uint32_t>(width);
    interval.height = static_cast<uint32_t>(height);
    if (io.Ioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) < 0)
      break;
    // For a range of intervals the shortest one is taken, which is the highest rate; such a range
    // is a single entry, so the loop ends after it.
    const v4l2_fract &fraction =
        interval.type == V4L2_FRMIVAL_TYPE_DISCRETE ? interval.discrete : interval.stepwise.min;
    if (fraction.numerator > 0 && fraction.denominator > 0)
      rates.push_back(
          static_cast<int>((fraction.denominator + fraction.numerator / 2) / fraction.numerator));
    if (interval.type != V4L2_FRMIVAL_TYPE_DISCRETE)
      break;
  }
  std::sort(rates.rbegin(), rates.rend());
  // unique drops only neighbouring duplicates, so the sort has to come first.
  rates.erase(std::unique(rates.begin(), rates.end()), rates.end());
  return rates;
}

} // namespace

// An empty result means that the node cannot be opened or is no streaming capture device, which is
// why a device with a blank card name is given its path instead.
std::string V4l2Camera::ProbeName(V4l2Io &io, const std::string &path) {
  const int fd = io.Open(path.c_str());
  if (fd < 0)
    return std::string();
  v4l2_capability capability{};
  std::string name;
  if (io.Ioctl(fd, VIDIOC_QUERYCAP, &capability) == 0) {
    // The general capabilities cover the whole physical device, which may have several nodes;
    // device_caps describes just the opened one when the driver fills it in.
    const uint32_t caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS)
                              ? capability.device_caps
                              : capability.capabilities;
    if ((caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING)) {
      const char *card = reinterpret_cast<const char *>(capability.card);
      // The length is bounded by the field, so a name without a terminator is not read past its
      // end.
      name.assign(card, strnlen(card, sizeof(capability.card)));
      if (name.empty())
        name = path;
    }
  }
  io.Close(fd);
  return name;
}

V4l2Camera::V4l2Camera(V4l2Io &io, std::string path) : io_(io), path_(std::move(path)) {}

V4l2Camera::~V4l2Camera() { Stop(); }

std::vector<VideoFormat> V4l2Camera::Formats() const {
  std::vector<VideoFormat> formats;
  const int fd = io_.Open(path_.c_str());
  if (fd < 0)
    return formats;
  for (uint32_t format_index = 0;; ++format_index) {
    v4l2_fmtdesc description{};
    description.index = format_index;
    description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (io_.Ioctl(fd, VIDIOC_ENUM_FMT, &description) < 0)
      break;
    PixelFormat pixel_format;
    // Formats without a PixelFormat counterpart are left out of the list.
    if (!MapFourcc(description.pixelformat, &pixel_format))
      continue;
    for (uint32_t size_index = 0;; ++size_index) {
      v4l2_frmsizeenum size{};
      size.index = size_index;
      size.pixel_format = description.pixelformat;
      if (io_.Ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) < 0)
        break;
      VideoFormat format;
      format.pixel_format = pixel_format;
      if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
        format.width = static_cast<int>(size.discrete.width);
        format.height = static_cast<int>(size.discrete.height);
      } else {
        // A driver that gives a range of sizes is listed with its largest size alone, and the loop
        // ends after that entry.
        format.width = static_cast<int>(size.stepwise.max_width);
        format.height = static_cast<int>(size.stepwise.max_height);
      }
      if (format.width <= 0 || format.height <= 0 || format.width > 8192 || format.height > 8192)
        continue;
      format.rates = FrameRates(io_, fd, description.pixelformat, format.width, format.height);
      // The rates are sorted downwards, so the front is the fastest. 0 means unknown, and Start
      // then leaves the driver's rate as it is.
      format.fps = format.rates.empty() ? 0 : format.rates.front();
      formats.push_back(format);
      if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE)
        break;
    }
  }
  io_.Close(fd);
  return formats;
}

// Stops a running capture first, so it can be called again to change format. Every failure after
// opening goes through ReleaseBuffers, which also closes the descriptor. The error pointer must be
// valid, as failures write to it unconditionally.
bool V4l2Camera::Start(const VideoFormat &format, SampleSink sink, std::string *error) {
  Stop();
  fd_ = io_.Open(path_.c_str());
  if (fd_ < 0) {
    *error = "cannot open " + path_;
    return false;
  }
  v4l2_format wanted{};
  wanted.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  wanted.fmt.pix.width = static_cast<uint32_t>(format.width);
  wanted.fmt.pix.height = static_cast<uint32_t>(format.height);
  wanted.fmt.pix.pixelformat = FourccOf(format.pixel_format);
  wanted.fmt.pix.field = V4L2_FIELD_NONE;
  if (io_.Ioctl(fd_, VIDIOC_S_FMT, &wanted) < 0 ||
      wanted.fmt.pix.width != static_cast<uint32_t>(format.width) ||
      wanted.fmt.pix.height != static_cast<uint32_t>(format.height) ||
      wanted.fmt.pix.pixelformat != FourccOf(format.pixel_format)) {
    *error = "the driver refuses the format";
    ReleaseBuffers();
    return false;
  }
  const size_t tight = TightRowBytes(format.pixel_format, format.width);
  // Drivers may pad rows, and some leave this field at 0; the tight length is the lower limit.
  const size_t bytes_per_line = std::max<size_t>(wanted.fmt.pix.bytesperline, tight);
  if (format.fps > 0) {
    v4l2_streamparm parameters{};
    parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    parameters.parm.capture.timeperframe.numerator = 1;
    parameters.parm.capture.timeperframe.denominator = static_cast<uint32_t>(format.fps);
    io_.Ioctl(fd_, VIDIOC_S_PARM, &parameters); // a driver without rate control keeps its own
  }
  v4l2_requestbuffers request{};
  request.count = kBufferCount;
  request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  request.memory = V4L2_MEMORY_MMAP;
  if (io_.Ioctl(fd_, VIDIOC_REQBUFS, &request) < 0 || request.count == 0) {
    *error = "no streaming buffers";
    ReleaseBuffers();
    return false;
  }
  // The driver may have changed the count, so the loop follows the value it returned. Every buffer
  // is queued before streaming starts.
  for (uint32_t index = 0; index < request.count; ++index) {
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    buffer.index = index;
    Buffer mapped;
    if (io_.Ioctl(fd_, VIDIOC_QUERYBUF, &buffer) == 0) {
      mapped.length = buffer.length;
      mapped.address = io_.Mmap(buffer.length, fd_, buffer.m.offset);
    }
    if (mapped.address == nullptr || io_.Ioctl(fd_, VIDIOC_QBUF, &buffer) < 0) {
      // This buffer is not in buffers_ yet, so ReleaseBuffers would miss its mapping.
      if (mapped.address != nullptr)
        io_.Munmap(mapped.address, mapped.length);
      *error = "cannot map the streaming buffers";
      ReleaseBuffers();
      return false;
    }
    buffers_.push_back(mapped);
  }
  int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (io_.Ioctl(fd_, VIDIOC_STREAMON, &type) < 0) {
    *error = "the device does not stream";
    ReleaseBuffers();
    return false;
  }
  // Stop above left the flag set; it must be cleared before the thread starts, or Run would leave
  // at once.
  stopping_ = false;
  thread_ = std::thread(&V4l2Camera::Run, this, format, bytes_per_line, std::move(sink));
  return true;
}

// Body of the capture thread. It ends when Stop sets the flag or when the device fails; in the
// second case the descriptor and the mappings remain until Stop is called.
void V4l2Camera::Run(VideoFormat format, size_t bytes_per_line, SampleSink sink) {
  const size_t tight = TightRowBytes(format.pixel_format, format.width);
  const size_t needed = NeededBytes(format.pixel_format, bytes_per_line, format.height);
  const bool flip = format.pixel_format == PixelFormat::kRGB24;
  // MJPEG has no rows to rearrange. RGB24 always goes through the copy because the driver's
  // top-down rows must be delivered bottom-up.
  const bool repack =
      format.pixel_format != PixelFormat::kMJPEG && (flip || bytes_per_line != tight);
  // Reused for each repacked picture, so sample.data is valid only while the sink runs.
  std::vector<uint8_t> scratch(PictureBytes(format.pixel_format, format.width, format.height));
  for (uint32_t sequence = 0; !stopping_;) {
    const int ready = io_.WaitReadable(fd_, kWaitMs);
    if (ready < 0)
      return;
    if (ready == 0)
      continue;
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    if (io_.Ioctl(fd_, VIDIOC_DQBUF, &buffer) < 0) {
      // No picture was ready after all; the thread waits again. Other errors end the capture.
      if (errno == EAGAIN)
        continue;
      return;
    }
    if (buffer.index >= buffers_.size())
      return;
    const Buffer &mapped = buffers_[buffer.index];
    // The driver's claim is capped at the mapped length, so that the copies below stay inside the
    // mapping.
    const size_t used = std::min<size_t>(buffer.bytesused, mapped.length);
    const uint8_t *data = static_cast<const uint8_t *>(mapped.address);
    if (used < needed) {
      // A short picture is counted but not delivered. It uses up no sequence number, and its
      // buffer still goes back to the driver.
      ++short_buffers_;
    } else {
      VideoSample sample;
      sample.format = format;
      sample.sequence = sequence++;
      sample.time_us = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
      if (repack) {
        // Copies the luma plane, or the whole picture for packed formats. Chroma follows for I420
        // and NV12.
        CopyRows(data, bytes_per_line, tight, format.height, flip, scratch.data());
        const size_t luma = tight * static_cast<size_t>(format.height);
        const int chroma_rows = (format.height + 1) / 2;
        if (format.pixel_format == PixelFormat::kI420) {
          // I420 chroma rows are padded in proportion to luma: with a 704-byte stride at width
          // 640, chroma rows lie 352 bytes apart and 320 are copied.
          const size_t chroma_stride = bytes_per_line / 2;
          const size_t chroma_tight = static_cast<size_t>((format.width + 1) / 2);
          const uint8_t *u = data + bytes_per_line * format.height;
          CopyRows(u, chroma_stride, chroma_tight, chroma_rows, false, &scratch[luma]);
          CopyRows(u + chroma_stride * chroma_rows, chroma_stride, chroma_tight, chroma_rows, false,
                   &scratch[luma + chroma_tight * chroma_rows]);
        } else if (format.pixel_format == PixelFormat::kNV12) {
          CopyRows(data + bytes_per_line * format.height, bytes_per_line,
                   static_cast<size_t>((format.width + 1) / 2) * 2, chroma_rows, false,
                   &scratch[luma]);
        }
        sample.data = scratch.data();
        sample.size = scratch.size();
      } else {
        sample.data = data;
        // A compressed picture has the length the driver reported; the others have the fixed
        // packed size, even if the buffer held more.
        sample.size = format.pixel_format == PixelFormat::kMJPEG ? used : scratch.size();
      }
      sink(sample);
    }
    // Comes after the sink returns, because the driver may overwrite the buffer as soon as it is
    // queued again.
    if (io_.Ioctl(fd_, VIDIOC_QBUF, &buffer) < 0)
      return;
  }
}

// The thread is joined before streaming ends and buffers are unmapped, since it may still be
// reading them. Calling it twice, or before any Start, does nothing further. It must not be called
// from the sink, which runs on the thread being joined.
void V4l2Camera::Stop() {
  stopping_ = true;
  if (thread_.joinable())
    thread_.join();
  if (fd_ >= 0) {
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    io_.Ioctl(fd_, VIDIOC_STREAMOFF, &type);
  }
  ReleaseBuffers();
}

// Unmaps first, then requests zero buffers (the count stays 0) so that the driver frees them, then
// closes. Resetting fd_ to -1 keeps a repeated call from closing it again.
void V4l2Camera::ReleaseBuffers() {
  for (const Buffer &buffer : buffers_)
    io_.Munmap(buffer.address, buffer.length);
  buffers_.clear();
  if (fd_ >= 0) {
    v4l2_requestbuffers release{};
    release.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    release.memory = V4L2_MEMORY_MMAP;
    io_.Ioctl(fd_, VIDIOC_REQBUFS, &release);
    io_.Close(fd_);
  }
  fd_ = -1;
}

} // namespace video_source
