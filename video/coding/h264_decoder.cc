#include "video/coding/h264_decoder.h"

#include <cstring>

namespace webrtc {
namespace {

constexpr uint8_t kNalTypeMask = 0x1f;
constexpr uint8_t kNalSequenceParameterSet = 7;
constexpr size_t kLengthPrefixBytes = 2;
constexpr size_t kShortestUnit = 3;
// A new sequence makes the decoder ask for the same bytes again; more than this is a fault.
constexpr int kMostRepeatedCalls = 4;

// The visible part of a picture of `width` x `height`: the stream's crop when it lies inside.
struct Visible {
  uint32_t left, top, width, height;
};

Visible VisibleArea(const SwH264StreamInfo &info, uint32_t width, uint32_t height) {
  if (info.cropped && info.cropWidth > 0 && info.cropHeight > 0 &&
      info.cropLeft + info.cropWidth <= width && info.cropTop + info.cropHeight <= height)
    return {info.cropLeft, info.cropTop, info.cropWidth, info.cropHeight};
  return {0, 0, width, height};
}

} // namespace

H264Decoder::H264Decoder() = default;

H264Decoder::~H264Decoder() { ReleaseInstance(); }

void H264Decoder::ReleaseInstance() {
  if (instance_ != nullptr)
    SwH264DecoderRelease(instance_);
  instance_ = nullptr;
}

bool H264Decoder::CreateInstance() {
  ReleaseInstance();
  if (SwH264DecoderInit(&instance_, 1, 0) != 0) {
    instance_ = nullptr;
    return false;
  }
  ++instances_created_;
  return true;
}

bool H264Decoder::InitDecode() {
  owner_.Check(__func__);
  unit_buffer_.clear();
  unit_buffer_.shrink_to_fit();
  initialised_ = false;
  saved_sps_length_ = 0;
  initialised_ = CreateInstance();
  return initialised_;
}

bool H264Decoder::Decode(const VCMEncodedFrame &frame, VideoFrame **picture, bool *damaged) {
  owner_.Check(__func__);
  *picture = nullptr;
  *damaged = false;
  if (!initialised_ || frame.buffer == nullptr || frame.length == 0)
    return false;
  if (unit_buffer_.size() < frame.length)
    unit_buffer_.resize(static_cast<size_t>(frame.length * 1.2 + 10));
  depacketizer_.Reset();
  bool result = false;
  size_t position = 0;
  while (position < frame.length) {
    if (frame.length - position < kLengthPrefixBytes)
      return false;
    const size_t unit_length = (size_t{frame.buffer[position]} << 8) | frame.buffer[position + 1];
    position += kLengthPrefixBytes;
    if (unit_length < kShortestUnit || unit_length > frame.length - position)
      return false;
    depacketizer_.Attach(frame.buffer + position, static_cast<int32_t>(unit_length));
    position += unit_length;
    const int32_t capacity = static_cast<int32_t>(unit_buffer_.size());
    for (int32_t nal_length;
         (nal_length = depacketizer_.ReadNal(unit_buffer_.data(), capacity)) > 0;) {
      if (nal_length > capacity)
        return false;
      // A unit after the picture (filler, SEI) does not undo it: the frame produced a picture.
      bool produced = false;
      if (!DecodeNal(unit_buffer_.data(), static_cast<uint32_t>(nal_length), frame.timestamp,
                     &produced, damaged))
        return false;
      result = result || produced;
    }
  }
  if (result)
    *picture = &output_;
  return result;
}

bool H264Decoder::DecodeNal(uint8_t *nal, uint32_t size, uint32_t timestamp, bool *produced,
                            bool *damaged) {
  if ((nal[0] & kNalTypeMask) == kNalSequenceParameterSet && size < kMaxSavedSpsBytes) {
    const bool changed = size != saved_sps_length_ || std::memcmp(nal, saved_sps_, size) != 0;
    if (changed && saved_sps_length_ != 0 && !CreateInstance())
      return false;
    std::memcpy(saved_sps_, nal, size);
    saved_sps_length_ = size;
  }
  uint8_t *data = nal;
  uint32_t left = size;
  int repeated = 0;
  while (left > 0) {
    SwH264DecodeInput input = {data, left, timestamp, 1};
    SwH264DecodeOutput output = {nullptr};
    const int32_t code = SwH264DecoderDecode(instance_, &input, &output);
    if (code == kSwH264StreamError)
      *damaged = true;
    if (code < 0)
      break;
    if ((code == kSwH264PictureReady || code == kSwH264PictureReadyInputLeft) &&
        !TakePictures(timestamp, produced))
      return false;
    uint32_t consumed = 0;
    if (output.next != nullptr && output.next >= data && output.next <= data + left)
      consumed = static_cast<uint32_t>(output.next - data);
    if (consumed == 0) {
      const bool asks_again = code == kSwH264NewSequence || code == kSwH264PictureReadyInputLeft;
      if (!asks_again || ++repeated > kMostRepeatedCalls)
        break;
    }
    data += consumed;
    left -= consumed;
  }
  return true;
}

bool H264Decoder::TakePictures(uint32_t timestamp, bool *produced) {
  SwH264OutputPicture decoded = {};
  while (SwH264DecoderNextPicture(instance_, &decoded, 0) == 2) {
    SwH264StreamInfo info = {};
    SwH264DecoderGetInfo(instance_, &info);
    // Sized by the picture itself, which may be of an earlier sequence than the information.
    const Visible visible = VisibleArea(info, decoded.width, decoded.height);
    // Odd visible sizes keep their last chroma column and row: the planes are rounded up.
    const uint32_t chroma_width = (visible.width + 1) / 2;
    const uint32_t chroma_height = (visible.height + 1) / 2;
    const uint32_t luma_size = visible.width * visible.height;
    const uint32_t chroma_size = chroma_width * chroma_height;
    if (output_.VerifyAndAllocate(luma_size + 2 * chroma_size) != 0)
      return false;
    const uint8_t *luma = decoded.planes;
    const uint8_t *cb = luma + decoded.width * decoded.height;
    const uint8_t *cr = cb + (decoded.width / 2) * (decoded.height / 2);
    for (uint32_t row = 0; row < visible.height; ++row)
      std::memcpy(output_.buffer + row * visible.width,
                  luma + (visible.top + row) * decoded.width + visible.left, visible.width);
    uint8_t *out_cb = output_.buffer + luma_size;
    uint8_t *out_cr = out_cb + chroma_size;
    const uint32_t chroma_stride = decoded.width / 2;
    for (uint32_t row = 0; row < chroma_height; ++row) {
      const uint32_t offset = (visible.top / 2 + row) * chroma_stride + visible.left / 2;
      std::memcpy(out_cb + row * chroma_width, cb + offset, chroma_width);
      std::memcpy(out_cr + row * chroma_width, cr + offset, chroma_width);
    }
    output_.video_type = kVideoI420;
    output_.width = visible.width;
    output_.height = visible.height;
    output_.timestamp = timestamp;
    output_.SetLength(luma_size + 2 * chroma_size);
    *produced = true;
  }
  return true;
}

} // namespace webrtc
