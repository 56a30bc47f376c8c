/*
 * Plays a V4L2 device from a script: tests fill the public fields, the camera drives the ioctls,
 * and counters record what it did. Setting a format fixes the row and picture sizes, requesting
 * buffers allocates them at that size, and queued indices then come back in first-in, first-out
 * order, each filled with the row pattern at the moment it is dequeued. The format therefore has
 * to be set before the buffers are requested. One mutex guards the changing state, and the script
 * fields must stay unchanged while the device is in use.
 */
#include "platform/video_source/fake_v4l2_io.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <linux/videodev2.h>

namespace video_source {
namespace {

// Every successful Open returns this same number; the other calls ignore the descriptor, so all
// opens share one device state.
constexpr int kFakeDescriptor = 42;

uint32_t RowBytes(uint32_t fourcc, uint32_t width) {
  switch (fourcc) {
  case V4L2_PIX_FMT_YUYV:
  case V4L2_PIX_FMT_UYVY:
    // Two pixels share 4 bytes, so an odd width is rounded up: 5 pixels take 12 bytes.
    return (width + 1) / 2 * 4;
  case V4L2_PIX_FMT_BGR24:
    return width * 3;
  default:
    return width;
  }
}

uint32_t Rows(uint32_t fourcc, uint32_t height) {
  // The chroma of a 4:2:0 picture fills half as many full-length rows again, rounded up: 480 rows
  // become 720, and 5 become 8.
  return fourcc == V4L2_PIX_FMT_YUV420 || fourcc == V4L2_PIX_FMT_NV12 ? height + (height + 1) / 2
                                                                      : height;
}

} // namespace

int FakeV4l2Io::open_descriptors() const {
  std::lock_guard<std::mutex> hold(lock_);
  return open_;
}
int FakeV4l2Io::mapped_buffers() const {
  std::lock_guard<std::mutex> hold(lock_);
  return mapped_;
}
uint32_t FakeV4l2Io::requested_fps() const {
  std::lock_guard<std::mutex> hold(lock_);
  return fps_;
}
int FakeV4l2Io::pictures_dequeued() const {
  std::lock_guard<std::mutex> hold(lock_);
  return dequeued_;
}

int FakeV4l2Io::Open(const char *node) {
  std::lock_guard<std::mutex> hold(lock_);
  if (path != node) {
    errno = ENOENT;
    return -1;
  }
  ++open_;
  return kFakeDescriptor;
}

void FakeV4l2Io::Close(int) {
  std::lock_guard<std::mutex> hold(lock_);
  --open_;
}

int FakeV4l2Io::Ioctl(int, unsigned long request, void *argument) {
  std::lock_guard<std::mutex> hold(lock_);
  return IoctlLocked(request, argument);
}

void FakeV4l2Io::FillPicture(std::vector<uint8_t> *buffer) const {
  const uint32_t rows = Rows(fourcc_, height_);
  // The size test stops the fill at the last whole row that fits, whatever size the buffer was
  // allocated with.
  for (uint32_t row = 0; row < rows && (row + 1) * bytes_per_line_ <= buffer->size(); ++row)
    std::memset(buffer->data() + row * bytes_per_line_, RowByte(static_cast<int>(row)),
                bytes_per_line_);
}

int FakeV4l2Io::IoctlLocked(unsigned long request, void *argument) {
  switch (request) {
  case VIDIOC_QUERYCAP: {
    auto *capability = static_cast<v4l2_capability *>(argument);
    std::memset(capability, 0, sizeof(*capability));
    // The field was zeroed and one byte is held back, so a long card name is cut but still
    // terminated.
    std::strncpy(reinterpret_cast<char *>(capability->card), card.c_str(),
                 sizeof(capability->card) - 1);
    capability->capabilities =
        streaming_capture ? V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING : V4L2_CAP_VIDEO_OUTPUT;
    return 0;
  }
  case VIDIOC_ENUM_FMT: {
    auto *description = static_cast<v4l2_fmtdesc *>(argument);
    // Leaving the switch ends in EINVAL, the answer by which an enumerating caller knows that the
    // list is over.
    if (description->index >= formats.size())
      break;
    description->pixelformat = formats[description->index].fourcc;
    return 0;
  }
  case VIDIOC_ENUM_FRAMESIZES: {
    auto *size = static_cast<v4l2_frmsizeenum *>(argument);
    for (const Format &format : formats)
      if (format.fourcc == size->pixel_format && size->index < format.sizes.size()) {
        size->type = V4L2_FRMSIZE_TYPE_DISCRETE;
        size->discrete.width = format.sizes[size->index].width;
        size->discrete.height = format.sizes[size->index].height;
        return 0;
      }
    break;
  }
  case VIDIOC_ENUM_FRAMEINTERVALS: {
    auto *interval = static_cast<v4l2_frmivalenum *>(argument);
    for (const Format &format : formats)
      for (const Size &size : format.sizes)
        if (format.fourcc == interval->pixel_format && size.width == interval->width &&
            size.height == interval->height && interval->index < size.intervals.size()) {
          interval->type = V4L2_FRMIVAL_TYPE_DISCRETE;
          interval->discrete.numerator = size.intervals[interval->index].first;
          interval->discrete.denominator = size.intervals[interval->index].second;
          return 0;
        }
    break;
  }
  case VIDIOC_S_FMT: {
    auto *format = static_cast<v4l2_format *>(argument);
    // Only an exact match of fourcc, width and height is taken; a mismatch fails and leaves the
    // previous format in force.
    for (const Format &offered : formats)
      for (const Size &size : offered.sizes)
        if (offered.fourcc == format->fmt.pix.pixelformat && size.width == format->fmt.pix.width &&
            size.height == format->fmt.pix.height) {
          fourcc_ = offered.fourcc;
          width_ = size.width;
          height_ = size.height;
          // For YUYV 640x480 with row_padding 32, a row is 1280 + 32 = 1312 bytes and the picture
          // 1312 * 480 = 629760.
          bytes_per_line_ = RowBytes(fourcc_, width_) + row_padding;
          size_image_ = bytes_per_line_ * Rows(fourcc_, height_);
          format->fmt.pix.bytesperline = bytes_per_line_;
          format->fmt.pix.sizeimage = size_image_;
          return 0;
        }
    break;
  }
  case VIDIOC_S_PARM: {
    auto *parameters = static_cast<v4l2_streamparm *>(argument);
    const v4l2_fract &fraction = parameters->parm.capture.timeperframe;
    // The interval is turned into a rate by integer division: 1/30 gives 30, 1001/30000 gives 29,
    // and a zero numerator gives 0.
    fps_ = fraction.numerator ? fraction.denominator / fraction.numerator : 0;
    return 0;
  }
  case VIDIOC_REQBUFS: {
    auto *request_buffers = static_cast<v4l2_requestbuffers *>(argument);
    // A count of 0 frees all buffers. Any call here invalidates addresses handed out by Mmap, so
    // callers unmap first.
    buffers_.assign(request_buffers->count, std::vector<uint8_t>(size_image_));
    queued_.clear();
    return 0;
  }
  case VIDIOC_QUERYBUF: {
    auto *buffer = static_cast<v4l2_buffer *>(argument);
    if (buffer->index >= buffers_.size())
      break;
    buffer->length = size_image_;
    // The offset is only a token for the index, which Mmap divides back: buffer 2 gets 8192. It
    // does not depend on the picture size.
    buffer->m.offset = buffer->index * 4096;
    return 0;
  }
  case VIDIOC_QBUF: {
    auto *buffer = static_cast<v4l2_buffer *>(argument);
    if (buffer->index >= buffers_.size())
      break;
    queued_.push_back(buffer->index);
    return 0;
  }
  case VIDIOC_DQBUF: {
    auto *buffer = static_cast<v4l2_buffer *>(argument);
    // Checked before the queue, so a vanished device reports ENODEV even when nothing is queued.
    // With vanish_after 0 the first dequeue already fails.
    if (vanish_after >= 0 && dequeued_ >= vanish_after) {
      errno = ENODEV;
      return -1;
    }
    if (!streaming_ || queued_.empty()) {
      errno = EAGAIN;
      return -1;
    }
    buffer->index = queued_.front();
    queued_.pop_front();
    FillPicture(&buffers_[buffer->index]);
    // Counts from 0 and is not reset by STREAMOFF, so the bytes_used script runs on across
    // restarts. With {0, 100} the first picture is full and the second claims 100 bytes.
    const size_t step = static_cast<size_t>(dequeued_);
    buffer->bytesused =
        step < bytes_used.size() && bytes_used[step] != 0 ? bytes_used[step] : size_image_;
    ++dequeued_;
    return 0;
  }
  case VIDIOC_STREAMON:
    streaming_ = true;
    return 0;
  case VIDIOC_STREAMOFF:
    streaming_ = false;
    return 0;
  default:
    break;
  }
  errno = EINVAL;
  return -1;
}

void *FakeV4l2Io::Mmap(size_t length, int, int64_t offset) {
  std::lock_guard<std::mutex> hold(lock_);
  const size_t index = static_cast<size_t>(offset / 4096);
  // The length must be exactly what VIDIOC_QUERYBUF reported for this buffer.
  if (index >= buffers_.size() || length != buffers_[index].size())
    return nullptr;
  ++mapped_;
  return buffers_[index].data();
}

void FakeV4l2Io::Munmap(void *, size_t) {
  std::lock_guard<std::mutex> hold(lock_);
  --mapped_;
}

int FakeV4l2Io::WaitReadable(int, int) {
  // Sleeps before taking the lock so that other threads can go on, and ignores the timeout; the
  // pause keeps a polling caller from spinning.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  std::lock_guard<std::mutex> hold(lock_);
  if (vanish_after >= 0 && dequeued_ >= vanish_after)
    return -1;
  return streaming_ && !queued_.empty() ? 1 : 0;
}

} // namespace video_source
