/*
 * Feeds the microphone sound and camera frames of a running snap to the MP4 writer and reports the
 * results to the observer. StartSnap opens the flow by setting recording_, which the media
 * callbacks test before they touch the writer; StopSnap and CancelSnap close it. Writer output and
 * failures are posted to thread_ and handled in OnMessage, where cancelled_ decides whether they
 * still matter. The thumbnail goes to the observer directly from the frame callback.
 */
#include "libvoip/voip2/lumo_channel.h"

#include <algorithm>
#include <vector>

#include "base/thread.h"
#include "libvoip/voip2/audio_effect_name.h"
#include "video/coding/picture_conversion.h"

namespace voip2 {
namespace {

constexpr int kAllChannels = -1;
constexpr int kEffectSlots = 3;
constexpr float kMinEffectLevel = 0.01f;
constexpr float kMaxEffectLevel = 100.0f;
constexpr int kRecordingModeControl = 0;
constexpr int kIdleModeControl = 1;
// The thread's timers count 32-bit milliseconds: a longer snap period from the page starts a new
// file once a day.
constexpr int kLongestPeriodS = 24 * 3600;
const SnapRecordingStatus kSnapData = static_cast<SnapRecordingStatus>(1);
const SnapRecordingStatus kSnapNotWritten = static_cast<SnapRecordingStatus>(8);

// Carries the id of the snap that set the timer, so that OnMessage can tell a timer left over from
// an earlier one.
struct SnapTimerData : talk_base::MessageData {
  explicit SnapTimerData(std::string snap_id) : snap_id(std::move(snap_id)) {}
  std::string snap_id;
};

struct WriterOutputData : talk_base::MessageData {
  unsigned value_a = 0;
  unsigned value_b = 0;
  std::vector<uint8_t> bytes;
};

} // namespace

// The writer gets this channel as its observer during construction; thread_ and observer_, which
// the writer callbacks lead to, are initialized before it. An empty factory leaves writer_ null,
// and then snaps and effects are refused.
LumoChannel::LumoChannel(voip::VoEWrap *voe, voip::ViEWrap *vie, talk_base::Thread *thread,
                         LumoChannelObserver *observer, const Mp4AsyncWriterFactory &writer_factory)
    : voe_(voe), vie_(vie), thread_(thread), observer_(observer),
      writer_(writer_factory ? writer_factory(this) : nullptr),
      thread_checker_("LumoChannel", thread) {}

LumoChannel::~LumoChannel() {
  thread_->Clear(this);
  writer_.reset();
}

bool LumoChannel::Start() {
  thread_checker_.Check(__func__);
  return voe_->RegisterExternalMediaProcessing(kAllChannels, webrtc::kRecordingPreprocessing, this);
}

void LumoChannel::Stop() {
  thread_checker_.Check(__func__);
  vie_->SetRecordingCallback(nullptr);
  voe_->StopRecording();
  voe_->DeRegisterExternalMediaProcessing(kAllChannels, webrtc::kRecordingPreprocessing);
}

bool LumoChannel::SetAudioEffect(int slot, voip::e_AudioEffect effect) {
  thread_checker_.Check(__func__);
  if (slot < 0 || slot >= kEffectSlots || !writer_)
    return false;
  return writer_->SetAudioEffect(slot, effect);
}

bool LumoChannel::SetAudioEffectLevel(float level) {
  thread_checker_.Check(__func__);
  // The lower bound is excluded and the upper included: 0.01 is refused, 100 accepted. Written as
  // a negated range, the test also refuses NaN, for which both comparisons are false.
  if (!(level > kMinEffectLevel && level <= kMaxEffectLevel) || !writer_)
    return false;
  return writer_->SetAudioEffectLevel(level);
}

void LumoChannel::ApplyMaskEffects(const mask::MaskProp &properties) {
  thread_checker_.Check(__func__);
  SetAudioEffectLevel(1.0f);
  for (int slot = 0; slot < kEffectSlots; ++slot)
    SetAudioEffect(slot, static_cast<voip::e_AudioEffect>(0));
  // Names past the third are offered for slots that do not exist and refused.
  int slot = 0;
  for (const std::string &name : properties.effects)
    SetAudioEffect(slot++, AudioEffectFromName(name));
  // A level outside the accepted range is refused before it reaches the writer, so the level of 1
  // asked for above is not replaced.
  SetAudioEffectLevel(properties.effect_level);
}

bool LumoChannel::StartSnap(const std::string &snap_id, bool thumbnail, voip::VoipSnapMode mode,
                            int duration_s) {
  thread_checker_.Check(__func__);
  // The order matters: with a snap already running or no writer, the call fails before the voice
  // engine is touched.
  if (recording_ || !writer_ || !voe_->SetAudioModeControl(kRecordingModeControl) ||
      !voe_->StartRecording())
    return false;
  duration_s_ = duration_s;
  cancelled_ = false;
  writer_->SetQualityMode(mode);
  snap_id_ = snap_id;
  thumbnail_wanted_ = thumbnail;
  // Set only after the id, the writer's mode and the thumbnail flag, because the media threads may
  // act as soon as they see it.
  recording_ = true;
  vie_->SetRecordingCallback(this);
  // With a duration of zero or less no timer runs, so the writer is not asked for a new file
  // before the stop.
  if (duration_s_ > 0)
    PostTimer();
  return true;
}

void LumoChannel::PostTimer() {
  // Capping before the multiplication keeps the product within an int: 5 s gives 5000 ms, and
  // 100000 s is cut to 86400 s, or 86400000 ms. The timer fires once; OnMessage sets the next one.
  thread_->PostDelayed(std::min(duration_s_, kLongestPeriodS) * 1000, this, kMsgSnapTimer,
                       new SnapTimerData(snap_id_));
}

// Called before the recording_ check in StopSnap and CancelSnap, so the engines are detached even
// when no snap is running.
void LumoChannel::Detach() {
  vie_->SetRecordingCallback(nullptr);
  voe_->SetAudioModeControl(kIdleModeControl);
  voe_->StopRecording();
}

bool LumoChannel::CancelSnap(int flush_value) {
  thread_checker_.Check(__func__);
  Detach();
  if (!recording_ || !writer_)
    return false;
  // Cleared before the flush, so that a failure the writer reports meanwhile is not posted by
  // OnWriterFailed.
  recording_ = false;
  cancelled_ = true;
  return writer_->Flush(flush_value);
}

bool LumoChannel::StopSnap(unsigned *counter_a, unsigned *counter_b) {
  thread_checker_.Check(__func__);
  Detach();
  if (!recording_ || !writer_)
    return false;
  recording_ = false;
  // Unlike a cancel, this leaves cancelled_ false and snap_id_ in place, so the last output still
  // reaches the observer under this snap's id.
  return writer_->Stop(counter_a, counter_b);
}

void LumoChannel::Process(int /*channel*/, int /*type*/, int16_t *samples, int samples_per_channel,
                          int /*sample_rate_hz*/, bool stereo) {
  // recording_ implies a writer, since StartSnap refuses without one. A negative count must not
  // get past here: the cast to size_t would make it huge.
  if (!recording_ || samples_per_channel <= 0)
    return;
  writer_->PutAudio(samples, static_cast<size_t>(samples_per_channel), stereo ? 2 : 1);
}

void LumoChannel::OnRecordingFrame(const webrtc::VideoFrame &frame) {
  if (!recording_)
    return;
  writer_->PutVideo(frame);
  // The exchange reads and clears the flag in one step, so a snap gives at most one thumbnail,
  // even if the conversion below fails.
  if (!thumbnail_wanted_.exchange(false))
    return;
  webrtc::VideoFrame source(frame);
  webrtc::VideoFrame upright;
  std::vector<uint8_t> pixels;
  if (source.RotateToUpright(upright) == 0) {
    // Two bytes per pixel: an upright 96 by 64 picture needs 12288 bytes.
    pixels.resize(size_t{upright.width} * upright.height * 2);
    if (webrtc::ConvertI420To16bpp(upright.buffer, pixels.data(), upright.width, upright.height) !=
        0)
      pixels.clear();
  }
  // A failed rotation or conversion is still reported, as an empty picture of size 0 by 0.
  observer_->OnSnapPicture(pixels, pixels.empty() ? 0 : upright.width,
                           pixels.empty() ? 0 : upright.height);
}

void LumoChannel::OnWriterOutput(unsigned value_a, unsigned value_b, const uint8_t *bytes,
                                 size_t length, unsigned /*width*/, unsigned /*height*/) {
  // The bytes are copied so that the posted message does not depend on the writer's buffer. Output
  // without bytes is posted as well and reaches the observer with empty data.
  auto *data = new WriterOutputData;
  data->value_a = value_a;
  data->value_b = value_b;
  if (bytes && length > 0)
    data->bytes.assign(bytes, bytes + length);
  thread_->Post(this, kMsgWriterOutput, data);
}

void LumoChannel::OnWriterFailed() {
  // A file of a running snap was lost. When the snap is being stopped or cancelled, the stop's
  // answer already says that nothing was written.
  if (recording_)
    thread_->Post(this, kMsgWriterFailed);
}

void LumoChannel::OnMessage(talk_base::Message *message) {
  thread_checker_.Check(__func__);
  // Takes over the data allocated for the post, so every return below frees it; the message's own
  // pointer is cleared to leave one owner.
  std::unique_ptr<talk_base::MessageData> data(message->pdata);
  message->pdata = nullptr;
  if (message->message_id == kMsgSnapTimer) {
    const auto *timer = static_cast<SnapTimerData *>(data.get());
    // If snap "a" has ended and "b" is running, the timer of "a" stops here and is not set again.
    if (!recording_ || timer->snap_id != snap_id_)
      return;
    writer_->Prepare();
    PostTimer();
  } else if (message->message_id == kMsgWriterOutput) {
    // Output after a cancel belongs to no snap the page still waits for.
    if (cancelled_)
      return;
    const auto *output = static_cast<WriterOutputData *>(data.get());
    observer_->OnSnapStatus(snap_id_, kSnapData, output->value_a, output->value_b, output->bytes);
  } else if (message->message_id == kMsgWriterFailed) {
    // A failure posted before a cancel may be handled after it, so it is checked here as well.
    if (!cancelled_)
      observer_->OnSnapStatus(snap_id_, kSnapNotWritten, 0, 0, {});
  }
}

} // namespace voip2
