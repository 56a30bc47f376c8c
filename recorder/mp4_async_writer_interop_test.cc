// The writer with our H.264 encoder and vo-aacenc: a moving picture and a 1 kHz tone recorded,
// assembled by offset and checked by ffprobe and ffmpeg.
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recorder/mp4_async_writer_impl.h"
#include "testing/mp4_file.h"
#include "testing/temp_folder.h"
#include "video/coding/generic_encoder.h"
#include "video/coding/h264_encoder.h"
#include "video/h264/encoder/encoder_test_support.h"

namespace voip2 {
namespace {

using testing_media::AssembledFile;

constexpr double kPi = 3.14159265358979323846;

// Collects the writer's output calls into whole files. The lock is there because the calls can
// come from the writer's thread while the test's thread reads.
class FileCollector : public Mp4AsyncWriterObserver {
public:
  void OnWriterOutput(unsigned value_a, unsigned, const uint8_t *bytes, size_t length, unsigned,
                      unsigned) override {
    std::lock_guard<std::mutex> hold(lock_);
    // A null pointer with length 0 at offset 0 marks the end of a file. Everything else is data
    // for the file in progress, and value_a is its byte offset.
    if (!bytes && length == 0 && value_a == 0) {
      completed_.push_back(current_);
      current_ = AssembledFile();
    } else {
      current_.Write(value_a, bytes, length);
    }
  }
  void OnWriterFailed() override { ++failures_; }
  std::vector<AssembledFile> completed() {
    std::lock_guard<std::mutex> hold(lock_);
    return completed_;
  }
  // Counted without the lock, so Record reads it only after the writer has been destroyed.
  int failures_ = 0;

private:
  std::mutex lock_;
  AssembledFile current_;
  std::vector<AssembledFile> completed_;
};

// The real H.264 codec with a copy of every access unit it makes.
class TeeEncoder : public webrtc::VideoEncoder, public webrtc::VideoEncoderObserver {
public:
  // inner_ gets this object as its observer, so its output passes through OnEncoded here before it
  // reaches the driver. inner_ is declared last and therefore built after the two pointers that
  // OnEncoded uses.
  TeeEncoder(webrtc::VideoEncoderObserver *driver, std::vector<uint8_t> *stream)
      : driver_(driver), stream_(stream), inner_(this) {}
  bool InitEncode(const webrtc::VideoCodec &settings, int32_t instance) override {
    return inner_.InitEncode(settings, instance);
  }
  int32_t Encode(int32_t flags, const webrtc::VideoFrame &frame) override {
    return inner_.Encode(flags, frame);
  }
  bool SetRates(uint32_t kbps, uint32_t frame_rate, int32_t fixed_quantiser) override {
    return inner_.SetRates(kbps, frame_rate, fixed_quantiser);
  }
  void SetSpeed(int32_t speed) override { inner_.SetSpeed(speed); }
  void OnEncoded(const webrtc::EncodedImage &image, const uint8_t *data, size_t length,
                 const webrtc::RTPFragmentationHeader *fragmentation) override {
    // The copy is taken before the driver sees the data, so the stream holds the codec's own
    // bytes, with start codes and ids as they were made.
    stream_->insert(stream_->end(), data, data + length);
    driver_->OnEncoded(image, data, length, fragmentation);
  }

private:
  webrtc::VideoEncoderObserver *driver_;
  std::vector<uint8_t> *stream_;
  webrtc::H264Encoder inner_;
};

// Every encoder made here appends to the same stream, which has to outlive them all.
class TeeEncoders : public webrtc::VideoEncoderFactory {
public:
  explicit TeeEncoders(std::vector<uint8_t> *stream) : stream_(stream) {}
  std::unique_ptr<webrtc::VideoEncoder> Create(int32_t codec_type,
                                               webrtc::VideoEncoderObserver *observer) override {
    if (codec_type != webrtc::kVideoCodecH264)
      return nullptr;
    return std::make_unique<TeeEncoder>(observer, stream_);
  }

private:
  std::vector<uint8_t> *stream_;
};

// Stays without files when the writer or the source pictures could not be made, so the tests check
// the number of files first.
struct Recording {
  std::vector<AssembledFile> files;
  std::vector<uint8_t> raw_stream;
  int failures = 0;
};

// `seconds` of testsrc2 at 30 pictures a second (its frames repeat when fewer are made) with a
// 1 kHz tone in 10 ms blocks at 48 kHz; Prepare every `split_s` seconds when not 0.
Recording Record(int width, int height, int seconds, int split_s, int source_frames) {
  Recording recording;
  FileCollector collector;
  // The encoders keep a pointer into `recording`, and the writer one to the encoders. Both are
  // declared before the writer, so they are still alive when it ends.
  TeeEncoders encoders(&recording.raw_stream);
  Mp4WriterOptions options;
  options.encoder_factory = &encoders;
  auto writer = Mp4AsyncWriterImpl::Create(&collector, options);
  const std::vector<uint8_t> pictures = MakeLavfiVideo("testsrc2", width, height, source_frames);
  if (!writer || pictures.empty())
    return recording;
  // I420 takes 12 bits a pixel: 96 x 64 gives 6144 bytes of luma and 3072 of chroma, 9216 in all.
  const size_t picture_size = static_cast<size_t>(width) * height * 3 / 2;
  std::vector<int16_t> block(480);
  // Runs on across blocks and pictures, so the tone has no jump in phase where blocks meet.
  size_t sample = 0;
  const int frames = seconds * 30;
  for (int f = 0; f < frames; ++f) {
    // Integer division gives steps of 33, 33 and 34 ms: 5000, 5033, 5066, 5100. The error never
    // adds up over a long recording.
    const uint32_t time_ms = 5000 + static_cast<uint32_t>(f) * 100 / 3;
    webrtc::VideoFrame frame;
    frame.CopyBuffer(static_cast<uint32_t>(picture_size),
                     pictures.data() + (f % source_frames) * picture_size);
    frame.width = static_cast<uint32_t>(width);
    frame.height = static_cast<uint32_t>(height);
    frame.time_ms = time_ms;
    frame.video_type = webrtc::kVideoI420;
    frame.source_kind = webrtc::kSourceCamera;
    // With split_s 2 this falls on frame 60, 120 and so on. Frame 0 is left out, since a split
    // there would close a file with nothing in it.
    if (split_s > 0 && f > 0 && f % (split_s * 30) == 0)
      writer->Prepare();
    // Three pictures last 100 ms, which is ten blocks, given out as 3, 3 and 4. The sound goes in
    // ahead of its picture because a picture that comes before any sound is dropped.
    for (int b = 0; b < (f % 3 == 2 ? 4 : 3); ++b) {
      for (int16_t &value : block)
        value =
            static_cast<int16_t>(std::lround(6000 * std::sin(2 * kPi * 1000 * sample++ / 48000)));
      writer->PutAudio(block.data(), 480, 1);
    }
    writer->PutVideo(frame);
    // Faster than real time: the writer catches up before its queue of 100 pictures is full.
    if (f % 20 == 0)
      writer->WaitIdle();
  }
  writer->Stop(nullptr, nullptr);
  // The writer has to be gone before the results are read, as its thread fills the collector and
  // the raw stream.
  writer.reset();
  recording.files = collector.completed();
  recording.failures = collector.failures_;
  return recording;
}

// An ASSERT that fails in here leaves only this function; the calling test goes on.
void CheckFile(const AssembledFile &file, const std::string &path, int width, int height,
               double seconds, const std::string &name) {
  EXPECT_EQ("", file.fault()) << name;
  ASSERT_TRUE(file.Save(path)) << name;
  const testing_media::ProbeResult probe = testing_media::ProbeMp4(path);
  ASSERT_TRUE(probe.ran) << name;
  EXPECT_EQ("", probe.errors) << name;
  const testing_media::ProbedStream *video = probe.Find("h264");
  const testing_media::ProbedStream *audio = probe.Find("aac");
  ASSERT_NE(nullptr, video) << name;
  ASSERT_NE(nullptr, audio) << name;
  EXPECT_EQ(width, video->width) << name;
  EXPECT_EQ(height, video->height) << name;
  EXPECT_NEAR(seconds * 30, video->frames, 1) << name;
  EXPECT_NEAR(seconds, video->duration, 0.05) << name;
  EXPECT_EQ(48000, audio->sample_rate) << name;
  EXPECT_EQ(1, audio->channels) << name;
  EXPECT_NEAR(seconds, audio->duration, 0.1) << name;
  // Three seconds make 140.6 frames of 1024 samples. The margin covers the sound dropped before
  // the first picture and the unfinished frame at the end.
  EXPECT_NEAR(seconds * 48000 / 1024, audio->frames, 4) << name;
  EXPECT_EQ("", testing_media::DecodeMessages(path)) << name;
  const std::vector<std::string> boxes = testing_media::TopLevelBoxes(path);
  ASSERT_GE(boxes.size(), 3u) << name;
  EXPECT_EQ("ftyp", boxes.front()) << name;
  EXPECT_EQ("moov", boxes.back()) << name;
  // Each sample sits in a top-level box of its own; the 2 stands for ftyp and moov.
  EXPECT_EQ(static_cast<size_t>(video->frames + audio->frames + 2), boxes.size()) << name;
}

TEST(Mp4AsyncWriterInteropTest, PictureAndToneRecordedAsMp4) {
  constexpr int kWidth = 96, kHeight = 64, kSeconds = 3;
  // As many source pictures as recorded ones, so none repeats and a lost or swapped picture shows
  // in the comparison below.
  const Recording recording = Record(kWidth, kHeight, kSeconds, 0, kSeconds * 30);
  ASSERT_EQ(1u, recording.files.size());
  EXPECT_EQ(0, recording.failures);
  talk_base::TempFolder folder;
  const std::string path = folder.path() + "snap.mp4";
  CheckFile(recording.files[0], path, kWidth, kHeight, kSeconds, "snap");

  // The wrapping and the id rewrite change no picture.
  std::vector<uint8_t> from_file, from_raw;
  ASSERT_TRUE(testing_media::DecodeVideo(path, from_file));
  ASSERT_TRUE(testing_media::DecodeAnnexB(recording.raw_stream, folder.path(), from_raw));
  // 90 pictures of 9216 bytes are 829440. Without this check two empty outputs would compare as
  // equal.
  EXPECT_EQ(static_cast<size_t>(kSeconds * 30 * kWidth * kHeight * 3 / 2), from_raw.size());
  EXPECT_TRUE(from_file == from_raw) << FirstDifference(from_file, from_raw, kWidth, kHeight);

  // The tone: its peak at 1 kHz, levelled to half of full scale (within 10 %) once the gain has
  // risen, past the codec's delay.
  std::vector<int16_t> sound;
  ASSERT_TRUE(testing_media::DecodeAudio(path, sound));
  // Also keeps the unsigned subtraction in the next loop from wrapping and leaves a full second to
  // measure.
  ASSERT_GT(sound.size(), 48000u * 2);
  int peak = 0;
  for (size_t i = 48000; i < sound.size() - 4800; ++i)
    peak = std::max(peak, std::abs(static_cast<int>(sound[i])));
  EXPECT_NEAR(16384, peak, 1640);
  // One bin of a Fourier transform: the sound is correlated with a cosine and a sine, and hypot
  // joins the two so that the tone's phase does not matter.
  auto magnitude = [&](double frequency) {
    double re = 0, im = 0;
    for (size_t i = 48000; i < sound.size(); ++i) {
      re += sound[i] * std::cos(2 * kPi * frequency * i / 48000);
      im += sound[i] * std::sin(2 * kPi * frequency * i / 48000);
    }
    return std::hypot(re, im);
  };
  const double at_tone = magnitude(1000);
  // A factor of 20 in amplitude is 26 dB.
  for (double other : {500.0, 900.0, 1100.0, 2000.0, 4000.0})
    EXPECT_GT(at_tone, 20 * magnitude(other)) << other;
}

TEST(Mp4AsyncWriterInteropTest, PrepareSplitsIntoFilesThatEachPlay) {
  constexpr int kWidth = 64, kHeight = 48;
  // 120 pictures with one split at frame 60, so two files of 2 seconds each.
  const Recording recording = Record(kWidth, kHeight, 4, 2, 30);
  ASSERT_EQ(2u, recording.files.size());
  talk_base::TempFolder folder;
  for (size_t i = 0; i < recording.files.size(); ++i)
    CheckFile(recording.files[i], folder.path() + "part" + std::to_string(i) + ".mp4", kWidth,
              kHeight, 2, "part " + std::to_string(i));
}

TEST(Mp4AsyncWriterInteropTest, MinuteLongRecordingHasItsDurations) {
  // The 30 source pictures are used 60 times over, which keeps the ffmpeg input to one second
  // while 1800 pictures are recorded.
  const Recording recording = Record(32, 32, 60, 0, 30);
  ASSERT_EQ(1u, recording.files.size());
  talk_base::TempFolder folder;
  CheckFile(recording.files[0], folder.path() + "minute.mp4", 32, 32, 60, "minute");
}

} // namespace
} // namespace voip2
