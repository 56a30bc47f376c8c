#include "recorder/mp4_async_writer_impl.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/event.h"
#include "testing/mp4_file.h"
#include "testing/temp_folder.h"
#include "video/coding/generic_encoder.h"
#include "video/h264/encoder/encoder_test_support.h"

namespace voip2 {
namespace {

using testing_media::AssembledFile;
using testing_media::Be32;
using testing_media::FindBox;
using testing_media::FindBoxes;

// 33 ms are 2970 ticks of the 90 kHz clock used in the video track's tables.
constexpr uint32_t kFrameMs = 33;

// The files a writer hands out, split at each completion call.
class FileCollector : public Mp4AsyncWriterObserver {
public:
  void OnWriterOutput(unsigned value_a, unsigned value_b, const uint8_t *bytes, size_t length,
                      unsigned width, unsigned height) override {
    std::lock_guard<std::mutex> hold(lock_);
    // Only a call with all six values empty ends a file, so a completion that carried a size would
    // be taken for data.
    if (!bytes && length == 0 && value_a == 0 && value_b == 0 && width == 0 && height == 0) {
      completed_.push_back(current_);
      current_ = AssembledFile();
      return;
    }
    // value_b has to repeat the length. A mismatch is kept as a flag, which the test reads on its
    // own thread.
    if (value_b != length)
      size_mismatch_ = true;
    last_width_ = width;
    last_height_ = height;
    current_.Write(value_a, bytes, length);
  }
  void OnWriterFailed() override {
    std::lock_guard<std::mutex> hold(lock_);
    ++failures_;
    // The bytes of a failed file are thrown away, so they neither count as completed nor mix with
    // the next file.
    current_ = AssembledFile();
  }

  std::vector<AssembledFile> completed() {
    std::lock_guard<std::mutex> hold(lock_);
    return completed_;
  }
  int failures() {
    std::lock_guard<std::mutex> hold(lock_);
    return failures_;
  }
  bool size_mismatch() {
    std::lock_guard<std::mutex> hold(lock_);
    return size_mismatch_;
  }

private:
  std::mutex lock_;
  AssembledFile current_;
  std::vector<AssembledFile> completed_;
  int failures_ = 0;
  bool size_mismatch_ = false;
  unsigned last_width_ = 0;
  unsigned last_height_ = 0;
};

// Access units of our encoder at 64 x 48: the first with its parameter sets and IDR picture,
// the others predicted pictures.
const std::vector<std::vector<uint8_t>> &CannedAccessUnits() {
  // Encoded once, on the first call, and shared by all tests. The initialisation of a function's
  // static variable is thread-safe, which matters because the writer's thread calls this too.
  static const std::vector<std::vector<uint8_t>> units = [] {
    std::vector<std::vector<uint8_t>> made;
    const std::vector<uint8_t> pictures = MakeLavfiVideo("testsrc2", 64, 48, 4);
    SwH264EncoderConfig config = {};
    config.width = 64;
    config.height = 48;
    config.layer_count = 1;
    config.thread_count = 1;
    TestEncoder encoder(config);
    SwH264FrameParams params = {};
    params.speed = 8;
    params.target_bytes = 400;
    // Without source pictures the loop does not run and the list stays empty; SetUp turns that
    // into a test failure.
    for (int i = 0; i < 4 && !pictures.empty(); ++i) {
      if (encoder.Encode(pictures, i, params) == 0)
        made.push_back(encoder.last_output());
    }
    return made;
  }();
  return units;
}

// What the codec was given for one picture: the size after scaling and turning, the rates in force
// at that moment and whether a key frame was asked for.
struct EncodeCall {
  uint32_t width;
  uint32_t height;
  int32_t target_bit_rate;
  int32_t fixed_quantiser;
  bool key;
  // The first and the last luma value of the picture's top row.
  uint8_t top_left;
  // Together with top_left this tells the direction of a luma ramp, and so whether the picture was
  // mirrored.
  uint8_t top_right;
};

// The codecs the writer's encoder driver makes: each emits a canned access unit for every
// picture, the IDR one when the driver asks for a key frame, and can hold the writer's thread
// inside its first Encode until released.
class FakeEncoders : public webrtc::VideoEncoderFactory {
public:
  std::unique_ptr<webrtc::VideoEncoder> Create(int32_t codec_type,
                                               webrtc::VideoEncoderObserver *observer) override;

  // Returns a copy, so a test can look at the calls while the writer's thread adds more.
  std::vector<EncodeCall> Calls() {
    std::lock_guard<std::mutex> guard(lock);
    return calls;
  }

  std::mutex lock;
  std::vector<EncodeCall> calls;
  // Has to be set before the first picture is put, as only the first Encode call looks at it with
  // effect.
  bool hold_first = false;
  // Set by the codec once the writer's thread is inside Encode. A test waits for it to know that
  // the queue has stopped moving.
  talk_base::Event entered{true, false};
  // Set by the test to let the held Encode go on.
  talk_base::Event release{true, false};
};

// Logs into the shared FakeEncoders, which it does not own and which must outlive it.
class FakeEncoder : public webrtc::VideoEncoder {
public:
  FakeEncoder(webrtc::VideoEncoderObserver *observer, FakeEncoders *shared)
      : observer_(observer), shared_(shared) {}
  bool InitEncode(const webrtc::VideoCodec &, int32_t) override { return true; }
  bool SetRates(uint32_t kbps, uint32_t, int32_t fixed_quantiser) override {
    // SetRates only stores the values; they show up in the log with the next picture.
    kbps_ = static_cast<int32_t>(kbps);
    fixed_quantiser_ = fixed_quantiser;
    return true;
  }
  int32_t Encode(int32_t flags, const webrtc::VideoFrame &frame) override {
    const bool key = (flags & webrtc::kFlagKeyFrame) != 0;
    bool hold = false;
    {
      // The lock covers the logging alone. If it were still held during the wait below, a test
      // calling Calls() would block until the release.
      std::lock_guard<std::mutex> guard(shared_->lock);
      shared_->calls.push_back({frame.width, frame.height, kbps_, fixed_quantiser_, key,
                                frame.buffer[0], frame.buffer[frame.width - 1]});
      // The call was added just above, so a size of 1 means that this is the first one.
      hold = shared_->hold_first && shared_->calls.size() == 1;
    }
    if (hold) {
      shared_->entered.Set();
      // Limited to 10 seconds, so a test that fails before it sets the event does not hang for
      // good.
      shared_->release.Wait(10000);
    }
    const auto &units = CannedAccessUnits();
    if (key)
      next_ = 0;
    const std::vector<uint8_t> &unit = units[next_];
    // After the last unit it goes back to 1 and not to 0, since unit 0 is the IDR picture. Four
    // units give 0, 1, 2, 3, 1, 2, 3 until a key frame is asked for.
    next_ = next_ + 1 < units.size() ? next_ + 1 : 1;
    webrtc::EncodedImage image;
    // Always the size of the canned stream, whatever size the picture given to Encode had. Tests
    // of scaling therefore look at the logged calls and not at the file.
    image.width = 64;
    image.height = 48;
    image.timestamp = frame.timestamp;
    image.frame_type = key ? webrtc::kVideoFrameKey : webrtc::kVideoFrameDelta;
    // The driver gets its output before Encode returns, on the same thread.
    observer_->OnEncoded(image, unit.data(), unit.size(), nullptr);
    return 0;
  }

private:
  webrtc::VideoEncoderObserver *observer_;
  FakeEncoders *shared_;
  size_t next_ = 0;
  int32_t kbps_ = 0;
  int32_t fixed_quantiser_ = 0;
};

// Defined down here because it needs the complete FakeEncoder. The observer belongs to the driver
// that asks for the codec.
std::unique_ptr<webrtc::VideoEncoder> FakeEncoders::Create(int32_t codec_type,
                                                           webrtc::VideoEncoderObserver *observer) {
  if (codec_type != webrtc::kVideoCodecH264)
    return nullptr;
  return std::make_unique<FakeEncoder>(observer, this);
}

// A plain I420 picture with every luma and chroma byte at 100. Tests that look at the direction of
// a row write their own luma over it.
webrtc::VideoFrame Picture(uint32_t width, uint32_t height, uint32_t time_ms, int rotation = 0,
                           int32_t source_kind = webrtc::kSourceCamera) {
  webrtc::VideoFrame frame;
  const std::vector<uint8_t> pixels(webrtc::I420BufferSize(width, height), 100);
  frame.CopyBuffer(static_cast<uint32_t>(pixels.size()), pixels.data());
  frame.width = width;
  frame.height = height;
  frame.time_ms = time_ms;
  frame.video_type = webrtc::kVideoI420;
  frame.rotation = static_cast<uint16_t>(rotation);
  frame.source_kind = source_kind;
  return frame;
}

// Follows the contract of realloc: size 0 frees the block, and a refused request returns null and
// leaves the old block as it was.
void *FailingRealloc(void *block, size_t size) {
  if (size == 0) {
    std::free(block);
    return nullptr;
  }
  // The growable tables take multiples of 1024 bytes and the small records less than that; only
  // the index is refused.
  return size > 1100 && size % 1024 != 0 ? nullptr : std::realloc(block, size);
}

class Mp4AsyncWriterTest : public testing::Test {
protected:
  void SetUp() override { ASSERT_FALSE(CannedAccessUnits().empty()) << "ffmpeg makes the picture"; }

  // Uses the current encoders_ and collector_, so a test that replaces them does so first. A loop
  // that makes several writers resets the old one before it replaces the fakes, or that writer
  // would be left with dangling pointers.
  void MakeWriter(Mp4WriterOptions options = Mp4WriterOptions()) {
    options.encoder_factory = encoders_.get();
    writer_ = Mp4AsyncWriterImpl::Create(collector_.get(), options);
    ASSERT_NE(nullptr, writer_);
  }

  // 480 samples are 10 ms at 48 kHz. They have a constant value, as most tests care only about how
  // much sound there is.
  void Audio(int blocks = 1) {
    const std::vector<int16_t> block(480, 1000);
    for (int i = 0; i < blocks; ++i)
      writer_->PutAudio(block.data(), 480, 1);
  }

  // One picture, then 10 ms blocks up to the next one. Sound is taken once the first picture
  // was encoded, so the recording waits for that.
  void Record(int frames, uint32_t start_ms = 1000) {
    // Three blocks go with each picture, 30 ms of sound to 33 ms of picture.
    for (int i = 0; i < frames; ++i) {
      Audio();
      writer_->PutVideo(Picture(64, 48, start_ms + i * kFrameMs));
      if (i == 0) {
        ASSERT_TRUE(writer_->WaitIdle());
      }
      Audio(2);
    }
  }

  std::vector<EncodeCall> Calls() { return encoders_->Calls(); }

  static std::vector<uint32_t> Words(const std::vector<uint8_t> &box) {
    std::vector<uint32_t> words;
    // Skips 12 bytes: size, type, and version with flags. For stts the first word is then the
    // number of entries, so {2, 2, 2970, 1, 2700} means two entries: two samples of 2970 ticks and
    // one of 2700.
    for (size_t at = 12; at + 4 <= box.size(); at += 4)
      words.push_back(Be32(box.data() + at));
    return words;
  }
  // The video track's stts entries: (count, duration in 90 kHz ticks)...
  static std::vector<uint32_t> VideoStts(const std::vector<uint8_t> &file) {
    for (const auto &trak : FindBoxes(file, "moov/trak")) {
      // The video track is told by its vmhd box and not by its place, so the order in which the
      // tracks were added does not matter.
      if (!FindBox(trak, "trak/mdia/minf/vmhd").empty())
        return Words(FindBox(trak, "trak/mdia/minf/stbl/stts"));
    }
    return {};
  }
  // `handler` is the media header box that marks the track, "vmhd" for video or "smhd" for sound.
  // In stsz the count is at byte 16, after the 12 bytes of header and the common sample size.
  // Without such a track the count is 0.
  static uint32_t SampleCount(const std::vector<uint8_t> &file, const char *handler) {
    for (const auto &trak : FindBoxes(file, "moov/trak")) {
      if (!FindBox(trak, std::string("trak/mdia/minf/") + handler).empty())
        return Be32(FindBox(trak, "trak/mdia/minf/stbl/stsz").data() + 16);
    }
    return 0;
  }

  std::unique_ptr<FakeEncoders> encoders_ = std::make_unique<FakeEncoders>();
  std::unique_ptr<FileCollector> collector_ = std::make_unique<FileCollector>();
  // Declared last and so destroyed first, while the encoders and the collector its thread may
  // still call are alive.
  std::unique_ptr<Mp4AsyncWriterImpl> writer_;
};

TEST_F(Mp4AsyncWriterTest, OrderOfFirstAudioAndVideo) {
  MakeWriter();
  writer_->PutVideo(Picture(64, 48, 1000)); // before any sound: dropped
  ASSERT_TRUE(writer_->WaitIdle());
  EXPECT_TRUE(Calls().empty());
  Audio(10); // before the first picture went to the encoder: dropped
  writer_->PutVideo(Picture(64, 48, 1033));
  ASSERT_TRUE(writer_->WaitIdle());
  EXPECT_EQ(1u, Calls().size());
  Audio(64); // 30720 samples: 29 whole frames have more behind them
  writer_->PutVideo(Picture(64, 48, 1066));
  unsigned width = 0, height = 0;
  EXPECT_TRUE(writer_->Stop(&width, &height));
  EXPECT_EQ(64u, width);
  EXPECT_EQ(48u, height);
  const auto files = collector_->completed();
  ASSERT_EQ(1u, files.size());
  EXPECT_EQ("", files[0].fault());
  // 64 blocks of 480 samples are exactly 30 frames of 1024, but a frame is encoded only when more
  // than 1024 samples are waiting, so the thirtieth stays behind.
  EXPECT_EQ(29u, SampleCount(files[0].bytes(), "smhd"));
  // The picture at 1000 came before any sound, which leaves those at 1033 and 1066.
  EXPECT_EQ(2u, SampleCount(files[0].bytes(), "vmhd"));
  EXPECT_FALSE(collector_->size_mismatch());
}

TEST_F(Mp4AsyncWriterTest, BadBlocksAndFramesAreDropped) {
  MakeWriter();
  // Large enough for every call below, so it is the arguments that are bad and not the memory: 481
  // samples, three channels, no samples, no pointer.
  const std::vector<int16_t> block(481 * 3, 5);
  writer_->PutAudio(block.data(), 481, 1);
  writer_->PutAudio(block.data(), 160, 3);
  writer_->PutAudio(block.data(), 0, 1);
  writer_->PutAudio(nullptr, 160, 1);
  EXPECT_EQ(4u, writer_->dropped_audio());
  // With sound already there, the pictures below are refused for their own content and not for
  // coming too early.
  Audio();
  webrtc::VideoFrame empty;
  writer_->PutVideo(empty);
  webrtc::VideoFrame short_frame = Picture(64, 48, 1000);
  // A 64 x 48 picture in I420 needs 4608 bytes.
  short_frame.length = 100;
  writer_->PutVideo(short_frame);
  webrtc::VideoFrame rgb = Picture(64, 48, 1000);
  rgb.video_type = webrtc::kVideoRGB24;
  writer_->PutVideo(rgb);
  EXPECT_EQ(3u, writer_->dropped_video());
  ASSERT_TRUE(writer_->WaitIdle());
  EXPECT_TRUE(Calls().empty());
}

TEST_F(Mp4AsyncWriterTest, VoiceEffectSlotsAndLevels) {
  MakeWriter();
  // The slots just outside the range and those at its ends.
  const struct {
    int slot;
    bool accepted;
  } slots[] = {{-1, false}, {0, true}, {2, true}, {3, false}};
  for (const auto &c : slots)
    EXPECT_EQ(c.accepted, writer_->SetAudioEffect(c.slot, static_cast<voip::e_AudioEffect>(2)))
        << c.slot;
  // The lower limit itself is refused and the upper one accepted: a level has to be above 0.01 and
  // at most 100.
  const struct {
    float level;
    bool accepted;
  } levels[] = {{0.01f, false}, {0.011f, true}, {100.0f, true}, {100.5f, false}, {-1.0f, false}};
  for (const auto &c : levels)
    EXPECT_EQ(c.accepted, writer_->SetAudioEffectLevel(c.level)) << c.level;
}

// The effect of a slot is applied to the recorded sound: the same recording gives the same
// file, a rectified tone another one.
TEST_F(Mp4AsyncWriterTest, VoiceEffectChangesTheRecordedSound) {
  std::vector<std::vector<uint8_t>> files;
  // The two runs with effect 0 show that equal input gives equal bytes. Only then does a different
  // third file prove that the effect did it.
  for (int effect : {0, 0, 6}) {
    collector_ = std::make_unique<FileCollector>();
    MakeWriter();
    ASSERT_TRUE(writer_->SetAudioEffect(0, static_cast<voip::e_AudioEffect>(effect)));
    std::vector<int16_t> block(480);
    Audio();
    writer_->PutVideo(Picture(64, 48, 1000));
    ASSERT_TRUE(writer_->WaitIdle());
    for (int b = 0; b < 50; ++b) {
      for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * (b * 480 + i) / 48000));
      writer_->PutAudio(block.data(), 480, 1);
    }
    writer_->PutVideo(Picture(64, 48, 1033));
    ASSERT_TRUE(writer_->Stop(nullptr, nullptr));
    const auto completed = collector_->completed();
    ASSERT_EQ(1u, completed.size());
    files.push_back(completed[0].bytes());
    writer_.reset();
  }
  EXPECT_TRUE(files[0] == files[1]);
  EXPECT_FALSE(files[0] == files[2]);
}

TEST_F(Mp4AsyncWriterTest, QualityPresets) {
  // The expected target sizes are all multiples of 16: at a width of 960, 1280 x 720 would be 540
  // high, and 528 is 33 * 16. A quantiser of 0 goes with the cases of mode 1, where the rate alone
  // is given.
  const struct {
    int mode;
    uint32_t width, height;
    uint32_t target_width, target_height;
    int32_t rate;
    int32_t quantiser;
  } cases[] = {
      {0, 640, 480, 640, 480, 10000, 20},
      {1, 1280, 720, 960, 528, 1900, 0},
      {1, 640, 480, 640, 480, 1152, 0},
      {2, 640, 480, 336, 256, 500, 30},
  };
  for (const auto &c : cases) {
    encoders_ = std::make_unique<FakeEncoders>();
    MakeWriter();
    writer_->SetQualityMode(static_cast<voip::VoipSnapMode>(c.mode));
    // The mode has been taken in before the picture arrives, so the first Encode call already
    // shows it.
    ASSERT_TRUE(writer_->WaitIdle());
    Audio();
    writer_->PutVideo(Picture(c.width, c.height, 1000));
    ASSERT_TRUE(writer_->WaitIdle());
    const auto calls = Calls();
    ASSERT_EQ(1u, calls.size()) << c.mode << " " << c.width;
    EXPECT_EQ(c.target_width, calls[0].width) << c.mode << " " << c.width;
    EXPECT_EQ(c.target_height, calls[0].height) << c.mode << " " << c.width;
    EXPECT_EQ(c.rate, calls[0].target_bit_rate) << c.mode << " " << c.width;
    EXPECT_EQ(c.quantiser, calls[0].fixed_quantiser) << c.mode << " " << c.width;
    writer_.reset();
  }
}

TEST_F(Mp4AsyncWriterTest, SampleDurations) {
  // Render times in ms; their 90 kHz values wrap past 2^32 at 47721858.8 ms.
  const struct {
    const char *name;
    std::vector<uint32_t> times;
    std::vector<uint32_t> stts;
  } cases[] = {
      {"last frame gets 30 ms", {1000, 1033, 1066}, {2, 2, 2970, 1, 2700}},
      {"across the 32-bit wrap", {47721820, 47721853, 47721886}, {2, 2, 2970, 1, 2700}},
      {"a repeated time gives 1 ms", {1000, 1000, 1033}, {3, 1, 90, 1, 2970, 1, 2700}},
      {"a time going back gives 1 ms", {1000, 990, 1023}, {3, 1, 90, 1, 2970, 1, 2700}},
  };
  for (const auto &c : cases) {
    encoders_ = std::make_unique<FakeEncoders>();
    collector_ = std::make_unique<FileCollector>();
    MakeWriter();
    for (uint32_t time : c.times) {
      Audio();
      writer_->PutVideo(Picture(64, 48, time));
    }
    EXPECT_TRUE(writer_->Stop(nullptr, nullptr)) << c.name;
    const auto files = collector_->completed();
    ASSERT_EQ(1u, files.size()) << c.name;
    EXPECT_EQ(c.stts, VideoStts(files[0].bytes())) << c.name;
    writer_.reset();
  }
}

TEST_F(Mp4AsyncWriterTest, BusyVideoQueueDropsTheHundredAndFirst) {
  encoders_->hold_first = true;
  MakeWriter();
  Audio();
  writer_->PutVideo(Picture(64, 48, 1000));
  // Until the codec is entered, the first task might not have started and the count of free places
  // would be left to chance.
  ASSERT_TRUE(encoders_->entered.Wait(10000));
  // The held frame's task is still the head: 99 more fit.
  for (int i = 1; i <= 101; ++i)
    writer_->PutVideo(Picture(64, 48, 1000 + i * kFrameMs));
  // 101 pictures were offered and 99 had room.
  EXPECT_EQ(2u, writer_->dropped_video());
  encoders_->release.Set();
  EXPECT_TRUE(writer_->Stop(nullptr, nullptr));
  // The held picture and the 99 queued behind it; Stop lets the queue run empty before it ends the
  // recording.
  EXPECT_EQ(100u, Calls().size());
}

TEST_F(Mp4AsyncWriterTest, FlushHandsBackTheFramesNotWritten) {
  encoders_->hold_first = true;
  MakeWriter();
  Audio();
  writer_->PutVideo(Picture(64, 48, 5000));
  ASSERT_TRUE(encoders_->entered.Wait(10000));
  for (int i = 1; i <= 4; ++i)
    writer_->PutVideo(Picture(64, 48, 5000 + i * kFrameMs));
  std::vector<webrtc::VideoFrame> frames;
  bool flushed = false;
  // FlushFrames waits for the writer's thread, which is held in Encode, so it needs a thread of
  // its own while this one releases the codec.
  std::thread flusher([&] { flushed = writer_->FlushFrames(&frames); });
  // The request has to be seen before the release. Otherwise the writer's thread could go on to
  // encode the queued pictures and there would be fewer to hand back.
  while (!writer_->flush_requested())
    std::this_thread::yield();
  encoders_->release.Set();
  // Also makes `flushed` and `frames` readable here, as the other thread wrote them.
  flusher.join();
  EXPECT_TRUE(flushed);
  ASSERT_EQ(4u, frames.size());
  // The returned times count from the written picture at 5000, so they are 33, 66, 99 and 132.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ((i + 1) * kFrameMs, frames[i].time_ms) << i;
  EXPECT_EQ(1u, Calls().size());
  // The written frame lasts until the first returned one.
  const auto files = collector_->completed();
  ASSERT_EQ(1u, files.size());
  // One sample of 33 ms, and not the 30 ms a last picture gets when nothing follows it.
  EXPECT_EQ((std::vector<uint32_t>{1, 1, 2970}), VideoStts(files[0].bytes()));
}

TEST_F(Mp4AsyncWriterTest, FileWithoutTrackStillCompletes) {
  MakeWriter();
  writer_->Prepare();
  // The false result tells of an empty recording and is no failure, as the last check shows.
  EXPECT_FALSE(writer_->Stop(nullptr, nullptr)); // nothing written
  const auto files = collector_->completed();
  ASSERT_EQ(1u, files.size());
  EXPECT_FALSE(FindBox(files[0].bytes(), "moov/mvhd").empty());
  EXPECT_TRUE(FindBox(files[0].bytes(), "moov/trak").empty());
  EXPECT_EQ(0, collector_->failures());
}

TEST_F(Mp4AsyncWriterTest, FailedCloseIsAFailureNotACompletion) {
  Mp4WriterOptions options;
  // The samples go through while recording and the refusal comes when the index is built at the
  // close, so the collector already holds data that must not come out as a file.
  options.mux_allocator = FailingRealloc;
  MakeWriter(options);
  Record(3);
  EXPECT_FALSE(writer_->Stop(nullptr, nullptr));
  EXPECT_EQ(1, collector_->failures());
  EXPECT_TRUE(collector_->completed().empty());
}

TEST_F(Mp4AsyncWriterTest, CameraSwitchToPortraitDropsFramesUntilItMatches) {
  MakeWriter();
  Audio();
  writer_->PutVideo(Picture(64, 48, 1000, 0, webrtc::kSourceCamera));
  writer_->PutVideo(Picture(64, 48, 1033, 90, webrtc::kSourceNone));  // turns portrait: dropped
  writer_->PutVideo(Picture(64, 48, 1066, 270, webrtc::kSourceNone)); // dropped
  writer_->PutVideo(Picture(64, 48, 1099, 180, webrtc::kSourceNone)); // landscape: taken
  writer_->PutVideo(Picture(64, 48, 1132, 180, webrtc::kSourceNone));
  ASSERT_TRUE(writer_->WaitIdle());
  // The pictures at 1000, 1099 and 1132. A quarter turn would make 48 x 64 of a recording that
  // began as 64 x 48.
  EXPECT_EQ(3u, Calls().size());
  EXPECT_TRUE(writer_->Stop(nullptr, nullptr));
}

// Pictures are encoded upright; camera pictures are recorded mirrored, as the self-view shows
// them. The source's luma grows from left to right.
TEST_F(Mp4AsyncWriterTest, PicturesAreTurnedUprightAndCameraPicturesMirrored) {
  // Mirroring and half a turn each reverse the top row, so a camera picture with half a turn grows
  // again. After a quarter turn the top row comes from a single source column, where all luma is
  // equal, so only the size is checked.
  enum Row { kGrowing, kFalling, kAny };
  const struct {
    const char *name;
    int32_t source_kind;
    int rotation;
    uint32_t width, height;
    Row row;
  } cases[] = {
      {"other source", webrtc::kSourceNone, 0, 64, 48, kGrowing},
      {"camera", webrtc::kSourceCamera, 0, 64, 48, kFalling},
      {"other source, half a turn", webrtc::kSourceNone, 180, 64, 48, kFalling},
      {"camera, half a turn", webrtc::kSourceCamera, 180, 64, 48, kGrowing},
      {"other source, quarter turn", webrtc::kSourceNone, 90, 48, 64, kAny},
      {"camera, quarter turn", webrtc::kSourceCamera, 270, 48, 64, kAny},
  };
  for (const auto &c : cases) {
    encoders_ = std::make_unique<FakeEncoders>();
    MakeWriter();
    webrtc::VideoFrame frame = Picture(64, 48, 1000, c.rotation, c.source_kind);
    for (uint32_t y = 0; y < 48; ++y) {
      // The largest value is 63 * 3 = 189, so the ramp does not wrap within a byte.
      for (uint32_t x = 0; x < 64; ++x)
        frame.buffer[y * 64 + x] = static_cast<uint8_t>(x * 3);
    }
    Audio();
    writer_->PutVideo(frame);
    unsigned width = 0, height = 0;
    // Stop also reports the size, which has to be that of the upright picture.
    writer_->Stop(&width, &height);
    const auto calls = Calls();
    ASSERT_EQ(1u, calls.size()) << c.name;
    EXPECT_EQ(c.width, calls[0].width) << c.name;
    EXPECT_EQ(c.height, calls[0].height) << c.name;
    EXPECT_EQ(c.width, width) << c.name;
    EXPECT_EQ(c.height, height) << c.name;
    if (c.row == kGrowing) {
      EXPECT_LT(calls[0].top_left, calls[0].top_right) << c.name;
    } else if (c.row == kFalling) {
      EXPECT_GT(calls[0].top_left, calls[0].top_right) << c.name;
    }
    writer_.reset();
  }
}

// The encoder keeps its codec across Prepare; each file still opens with an IDR picture and so
// holds every picture given to it.
TEST_F(Mp4AsyncWriterTest, EveryFileOpensWithAnIdrPicture) {
  MakeWriter();
  Record(3);
  writer_->Prepare();
  Record(3, 2000);
  EXPECT_TRUE(writer_->Stop(nullptr, nullptr));
  const auto calls = Calls();
  ASSERT_EQ(6u, calls.size());
  // Calls 0 and 3 are the first of each file. The codec itself lives on and would continue with a
  // predicted picture if the driver did not ask for a key frame after Prepare.
  for (size_t i = 0; i < calls.size(); ++i)
    EXPECT_EQ(i % 3 == 0, calls[i].key) << i;
  const auto files = collector_->completed();
  ASSERT_EQ(2u, files.size());
  for (const auto &file : files)
    EXPECT_EQ(3u, SampleCount(file.bytes(), "vmhd"));
}

TEST_F(Mp4AsyncWriterTest, SizeLimitStartsTheNextFile) {
  Mp4WriterOptions options;
  options.file_size_limit = 6000;
  MakeWriter(options);
  Record(40);
  EXPECT_TRUE(writer_->Stop(nullptr, nullptr));
  const auto files = collector_->completed();
  ASSERT_GE(files.size(), 3u);
  uint32_t video_samples = 0;
  for (const auto &file : files) {
    // The limit holds for the whole file with its index, so the writer has to close early enough
    // to leave room for moov.
    EXPECT_LE(file.bytes().size(), 6000u);
    EXPECT_EQ("", file.fault());
    EXPECT_FALSE(FindBox(file.bytes(), "moov").empty());
    video_samples += SampleCount(file.bytes(), "vmhd");
  }
  EXPECT_GT(video_samples, 0u);
}

// A writer's thread that does not answer makes Stop and Flush give up after the wait limit.
TEST_F(Mp4AsyncWriterTest, WaitsOnAStuckThreadAreBounded) {
  encoders_->hold_first = true;
  Mp4WriterOptions options;
  options.wait_limit_ms = 100;
  MakeWriter(options);
  Audio();
  writer_->PutVideo(Picture(64, 48, 1000));
  ASSERT_TRUE(encoders_->entered.Wait(10000));
  // Values that no recording here would give, so an untouched output can be told from a written
  // one.
  unsigned width = 7, height = 7;
  EXPECT_FALSE(writer_->Stop(&width, &height));
  EXPECT_EQ(7u, width);
  EXPECT_FALSE(writer_->Flush(0));
  EXPECT_FALSE(writer_->WaitIdle());
  encoders_->release.Set();
  // Giving up did not end the thread: once the codec returns, the writer works through its queue
  // and answers again.
  EXPECT_TRUE(writer_->WaitIdle());
}

TEST_F(Mp4AsyncWriterTest, DestructionWaitsForQueuedWork) {
  MakeWriter();
  Record(5);
  // No Stop was called, yet the destructor still writes the queued pictures and completes the
  // file.
  writer_.reset();
  const auto files = collector_->completed();
  ASSERT_EQ(1u, files.size());
  EXPECT_EQ(5u, SampleCount(files[0].bytes(), "vmhd"));
}

} // namespace
} // namespace voip2
