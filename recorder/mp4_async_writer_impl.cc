#include "recorder/mp4_async_writer_impl.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "base/thread.h"
#include "base/thread_call.h"
#include "recorder/mp4_writer_core.h"

namespace voip2 {
namespace {

constexpr char kThreadName[] = "m.mp4async";

bool OnThread(const talk_base::Thread *thread) { return talk_base::Thread::Current() == thread; }

// Runs `work` on the writer's thread, waiting for it at most the core's wait limit; empty when
// the thread did not answer.
template <class Work> auto Call(Mp4WriterCore *core, uint32_t id, const char *what, Work work) {
  auto result =
      talk_base::PostAndWait(core->thread(), core, id, core->wait_limit_ms(), std::move(work));
  if (!result)
    std::fprintf(stderr, "recorder: the writer's thread did not answer %s within %d ms\n", what,
                 core->wait_limit_ms());
  return result;
}

bool Barrier(Mp4WriterCore *core) {
  return Call(core, Mp4WriterCore::kMsgBarrier, "the barrier", [] {});
}

// What Stop answers.
struct StopResult {
  bool stopped = false;
  unsigned width = 0;
  unsigned height = 0;
};

// What Flush answers.
struct FlushResult {
  bool flushed = false;
  std::vector<webrtc::VideoFrame> frames;
};

} // namespace

std::unique_ptr<Mp4AsyncWriter> Mp4AsyncWriter::Create(Mp4AsyncWriterObserver *observer) {
  return Mp4AsyncWriterImpl::Create(observer, Mp4WriterOptions());
}

std::unique_ptr<Mp4AsyncWriterImpl> Mp4AsyncWriterImpl::Create(Mp4AsyncWriterObserver *observer,
                                                               Mp4WriterOptions options) {
  std::unique_ptr<talk_base::Thread> thread = talk_base::CreateNamedThread(kThreadName);
  if (!observer || !thread || !thread->Start())
    return nullptr;
  auto *core = new Mp4WriterCore(thread.get(), observer, options);
  return std::unique_ptr<Mp4AsyncWriterImpl>(new Mp4AsyncWriterImpl(std::move(thread), core));
}

Mp4AsyncWriterImpl::Mp4AsyncWriterImpl(std::unique_ptr<talk_base::Thread> thread,
                                       Mp4WriterCore *core)
    : thread_(std::move(thread)), core_(core) {}

Mp4AsyncWriterImpl::~Mp4AsyncWriterImpl() {
  Mp4WriterCore *core = core_;
  if (Barrier(core) &&
      Call(core, Mp4WriterCore::kMsgDestroy, "the end", [core] { core->Shutdown(); })) {
    thread_->Stop();
    delete core_;
    return;
  }
  // The thread is stuck in the writer's work: it keeps the core and ends on its own.
  std::fprintf(stderr, "recorder: the writer's thread is left to end on its own\n");
  thread_->Quit();
  thread_.release()->Release();
}

void Mp4AsyncWriterImpl::SetQualityMode(voip::VoipSnapMode mode) {
  Mp4WriterCore *core = core_;
  talk_base::PostCall(thread_.get(), core, Mp4WriterCore::kMsgSetQualityMode,
                      [core, mode] { core->SetQualityMode(mode); });
}

void Mp4AsyncWriterImpl::PutAudio(const int16_t *samples, size_t count, int channels) {
  core_->PutAudio(samples, count, channels);
}

void Mp4AsyncWriterImpl::PutVideo(const webrtc::VideoFrame &frame) { core_->PutVideo(frame); }

void Mp4AsyncWriterImpl::Prepare() {
  Mp4WriterCore *core = core_;
  talk_base::PostCall(thread_.get(), core, Mp4WriterCore::kMsgPrepare, [core] { core->Prepare(); });
}

bool Mp4AsyncWriterImpl::Flush(int /*value*/) { return FlushFrames(nullptr); }

bool Mp4AsyncWriterImpl::FlushFrames(std::vector<webrtc::VideoFrame> *frames) {
  core_->RequestFlush();
  if (OnThread(thread_.get()))
    return core_->Flush(frames);
  Mp4WriterCore *core = core_;
  const bool want_frames = frames != nullptr;
  std::optional<FlushResult> flush =
      Call(core, Mp4WriterCore::kMsgFlush, "Flush", [core, want_frames] {
        FlushResult result;
        result.flushed = core->Flush(want_frames ? &result.frames : nullptr);
        return result;
      });
  if (!flush)
    return false;
  if (frames)
    *frames = std::move(flush->frames);
  return flush->flushed;
}

bool Mp4AsyncWriterImpl::Stop(unsigned *counter_a, unsigned *counter_b) {
  if (OnThread(thread_.get()))
    return core_->Stop(counter_a, counter_b);
  // Everything queued before Stop is written first.
  if (!Barrier(core_))
    return false;
  Mp4WriterCore *core = core_;
  std::optional<StopResult> stop = Call(core, Mp4WriterCore::kMsgStop, "Stop", [core] {
    StopResult result;
    result.stopped = core->Stop(&result.width, &result.height);
    return result;
  });
  if (!stop)
    return false;
  if (counter_a)
    *counter_a = stop->width;
  if (counter_b)
    *counter_b = stop->height;
  return stop->stopped;
}

bool Mp4AsyncWriterImpl::SetAudioEffect(int slot, voip::e_AudioEffect effect) {
  return core_->SetAudioEffect(slot, effect);
}

bool Mp4AsyncWriterImpl::SetAudioEffectLevel(float level) {
  return core_->SetAudioEffectLevel(level);
}

uint32_t Mp4AsyncWriterImpl::dropped_audio() const { return core_->dropped_audio(); }
uint32_t Mp4AsyncWriterImpl::dropped_video() const { return core_->dropped_video(); }

bool Mp4AsyncWriterImpl::flush_requested() const { return core_->flush_requested(); }

bool Mp4AsyncWriterImpl::WaitIdle() { return OnThread(thread_.get()) || Barrier(core_); }

} // namespace voip2
