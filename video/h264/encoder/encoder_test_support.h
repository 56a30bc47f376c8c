// Test-only: an encoder in its two blocks fed with frames of an I420 sequence, keeping the
// stream and the reconstructed pictures, and comparison helpers. Test thread only.
#ifndef VIDEO_H264_ENCODER_ENCODER_TEST_SUPPORT_H_
#define VIDEO_H264_ENCODER_ENCODER_TEST_SUPPORT_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "video/h264/encoder/sw_h264_encoder.h"
#include "video/h264/encoder/sw_h264_thread_pool.h"

class TestEncoder {
public:
  explicit TestEncoder(const SwH264EncoderConfig &config);
  bool ok() const { return result_ == 0; }
  int32_t query_result() const { return result_; }

  // Codes frame `index` of the I420 sequence; the reconstruction (the caller's planes, or the
  // reference it became) is appended when the picture is stored or shown.
  int32_t Encode(const std::vector<uint8_t> &sequence, int index, const SwH264FrameParams &params);
  // Codes with null parameters (the previous ones stay in force).
  int32_t EncodeWithoutParams(const std::vector<uint8_t> &sequence, int index);

  const std::vector<uint8_t> &stream() const { return stream_; }
  const std::vector<uint8_t> &reconstruction() const { return reconstruction_; }
  const std::vector<uint8_t> &last_output() const { return last_output_; }
  const void *persistent() const { return persistent_.data(); }

private:
  int32_t EncodePicture(const std::vector<uint8_t> &sequence, int index,
                        const SwH264FrameParams *params);

  SwH264EncoderConfig config_;
  int32_t result_;
  std::vector<uint8_t> persistent_;
  std::vector<uint8_t> scratch_;
  std::vector<uint8_t> stream_;
  std::vector<uint8_t> reconstruction_;
  std::vector<uint8_t> last_output_;
};

// For two slices or more: a thread pool of one worker a slice, put into `config` (thread count,
// pool, job runner) and destroyed with this; for fewer, nothing.
class SlicePool {
public:
  SlicePool(int slices, SwH264EncoderConfig *config);
  ~SlicePool();
  SlicePool(const SlicePool &) = delete;
  SlicePool &operator=(const SlicePool &) = delete;
  SwH264ThreadPool *pool() const { return pool_; }

private:
  const int slices_;
  SwH264ThreadPool *pool_ = nullptr;
};

// `frames` I420 pictures of one of ffmpeg's lavfi sources ("testsrc2", "mandelbrot", ...), with
// or without options of its own, at the given size; empty when ffmpeg fails.
std::vector<uint8_t> MakeLavfiVideo(const std::string &source, int width, int height, int frames);

// The syntax elements ffmpeg's trace_headers filter (a black box) reads from the stream, in order,
// as (name, value).
std::vector<std::pair<std::string, int64_t>> TraceHeaders(const std::vector<uint8_t> &stream);
// The values of one element in stream order.
std::vector<int64_t> ValuesOf(const std::vector<std::pair<std::string, int64_t>> &trace,
                              const std::string &name);

// PSNR of the luma planes of two I420 sequences of equal size.
double Psnr(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b);
// "frame f plane p (x, y)" of the first differing sample, or "sizes" / "none".
std::string FirstDifference(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b, int width,
                            int height);

#endif // VIDEO_H264_ENCODER_ENCODER_TEST_SUPPORT_H_
