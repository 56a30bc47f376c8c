#include "recorder/mp4_async_writer_impl.h"

#include <cstdio>

#include "base/thread.h"
#include "recorder/mp4_writer_core.h"

namespace voip2 {
namespace {

constexpr char kThreadName[] = "m.mp4async";

bool OnThread(const talk_base::Thread *thread) { return talk_base::Thread::Current() == thread; }

// Posts `id` with a call state and waits for the writer's thread to run it.
bool Call(Mp4WriterCore *core, uint32_t id, const std::shared_ptr<WriterCallState> &state,
          const char *what) {
  core->thread()->Post(core, id, new WriterCall(state));
  if (state->done.Wait(core->wait_limit_ms()))
    return true;
  std::fprintf(stderr, "recorder: the writer's thread did not answer %s within %d ms\n", what,
               core->wait_limit_ms());
  return false;
}

bool Barrier(Mp4WriterCore *core) {
  return Call(core, Mp4WriterCore::kMsgBarrier, std::make_shared<WriterCallState>(), "the barrier");
}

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
  if (Barrier(core_) &&
      Call(core_, Mp4WriterCore::kMsgDestroy, std::make_shared<WriterCallState>(), "the end")) {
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
  if (OnThread(thread_.get())) {
    core_->SetQualityMode(mode);
    return;
  }
  auto state = std::make_shared<WriterCallState>();
  state->mode = mode;
  thread_->Post(core_, Mp4WriterCore::kMsgSetQualityMode, new WriterCall(state));
}

void Mp4AsyncWriterImpl::PutAudio(const int16_t *samples, size_t count, int channels) {
  core_->PutAudio(samples, count, channels);
}

void Mp4AsyncWriterImpl::PutVideo(const webrtc::VideoFrame &frame) { core_->PutVideo(frame); }

void Mp4AsyncWriterImpl::Prepare() {
  if (OnThread(thread_.get()))
    core_->Prepare();
  else
    thread_->Post(core_, Mp4WriterCore::kMsgPrepare);
}

bool Mp4AsyncWriterImpl::Flush(int /*value*/) { return FlushFrames(nullptr); }

bool Mp4AsyncWriterImpl::FlushFrames(std::vector<webrtc::VideoFrame> *frames) {
  core_->RequestFlush();
  if (OnThread(thread_.get()))
    return core_->Flush(frames);
  auto state = std::make_shared<WriterCallState>();
  state->want_frames = frames != nullptr;
  if (!Call(core_, Mp4WriterCore::kMsgFlush, state, "Flush"))
    return false;
  if (frames)
    *frames = std::move(state->frames);
  return state->result;
}

bool Mp4AsyncWriterImpl::Stop(unsigned *counter_a, unsigned *counter_b) {
  if (OnThread(thread_.get()))
    return core_->Stop(counter_a, counter_b);
  auto state = std::make_shared<WriterCallState>();
  // Everything queued before Stop is written first.
  if (!Barrier(core_) || !Call(core_, Mp4WriterCore::kMsgStop, state, "Stop"))
    return false;
  if (counter_a)
    *counter_a = state->width;
  if (counter_b)
    *counter_b = state->height;
  return state->result;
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
