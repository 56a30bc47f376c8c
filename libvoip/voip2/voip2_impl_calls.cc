// The engine's side of the call flow: the environment its call controller works in.
#include "libvoip/voip2/voip2_impl.h"

#include <utility>

#include "base/thread_call.h"

namespace voip2 {

// Fills a CallEnvironment with raw manager pointers and callbacks that capture this, then moves it
// into the controller. The managers must exist by now, and they and the engine must outlive the
// controller. The account is set before the controller is returned, because SetAccount reaches a
// controller only once calls_ holds one.
std::unique_ptr<CallController> Voip2Impl::CreateCallController() {
  CallEnvironment env;
  env.writer_sink = this;
  env.transport = transport_mgr_.get();
  env.codec = codec_mgr_.get();
  env.sound = sound_mgr_.get();
  env.os_monitor = os_monitor_.get();
  env.layout = layout_manager_.get();
  env.display = &display_watchdog_;
  // The queue is tested when the callback runs, not here, so a drop without a queue does nothing.
  env.drop_queued = [this](const std::string &session_id, const std::string &peer_id) {
    if (im_msg_queue_)
      im_msg_queue_->DropPending(session_id, peer_id);
  };
  env.early_media = this;
  // The statistics sink is asked for anew for each channel. The histogram factory stays empty
  // unless both the sink and its creator exist, and it holds the creator by copy.
  env.make_media_channel = [this](const std::string &peer_id, uint32_t call_id, bool pstn) {
    voip::call_stat::CallStatInt *stat = CallStat();
    voip::FrameHistogramFactory histograms;
    if (stat && components_.create_frame_histogram) {
      histograms = [stat, create = components_.create_frame_histogram](
                       const std::string &peer, int interval_s, int id, const char *delta_name,
                       const char *size_name) {
        return create(stat, peer, interval_s, id, delta_name, size_name);
      };
    }
    return std::make_unique<voip::MediaChannel>(voe_wrap_.get(), vie_wrap_.get(),
                                                static_cast<int>(call_id), pstn, peer_id, this,
                                                this, stat, histograms);
  };
  env.make_mask_channel = [this] {
    return std::make_unique<LumoChannel>(voe_wrap_.get(), vie_wrap_.get(), worker_thread_.get(),
                                         this, components_.create_mp4_writer);
  };
  // Changes one flag in a copy of the current values; SetLocalMediaFlags then passes on the
  // differences.
  env.turn_video_on = [this] {
    LocalMediaValues next = local_media_.values();
    next.video_on = true;
    SetLocalMediaFlags(next);
  };
  env.mask_session_ending = [this](LumoChannel &mask) { masks_.OnSessionEnding(mask); };
  // With no id given, SnapStop takes the running snap, and false finishes it instead of cancelling
  // it.
  env.stop_running_snap = [this] { SnapStop(std::string(), false); };
  env.voice = voe_wrap_.get();
  env.call_stat = [this] { return CallStat(); };
  env.post_delayed = [this](int delay_ms, std::function<void()> task) {
    // The controller may be gone when a timer fires during shutdown.
    auto *timer = talk_base::NewPostedCall([this, task] {
      if (calls_)
        task();
    });
    // A delay of 0 still goes through the queue, so the task runs after the caller has returned,
    // not inside its call.
    if (delay_ms == 0)
      worker_thread_->Post(this, kMsgCallTimer, timer);
    else
      worker_thread_->PostDelayed(delay_ms, this, kMsgCallTimer, timer);
  };
  env.session_event = [this](const std::string &account, const std::string &peer,
                             const std::string &id, int32_t code) {
    NotifySessionEvent(account, peer, id, static_cast<SessionEvent>(code));
  };
  env.missed_call = [this](const std::string &account, const std::string &peer,
                           const std::string &id,
                           unsigned timestamp) { NotifyMissedCall(account, peer, id, timestamp); };
  // This and the callbacks below read the engine's state at each call, so a change made during a
  // call is seen.
  env.audio_sent = [this] { return local_media_.AudioSent(); };
  env.video_sent = [this] { return VideoAllowed(); };
  env.os_monitor_option = [this] { return os_state_query_; };
  env.native_allocation = [this] { return alloc_request_; };
  env.message_acks = [this] { return message_acks_; };
  env.sessions_changed = [this] { OnSessionsChanged(); };
  auto calls = std::make_unique<CallController>(std::move(env));
  calls->SetAccount(account_id_, account_type_);
  return calls;
}

CallInputCounts Voip2Impl::GetCallInputCounts() {
  // The second argument is the answer when the worker cannot be reached, the same default as
  // without a controller.
  return SendToWorker<CallInputCounts>(kMsgGetCallInputCounts, CallInputCounts(), [this] {
    return calls_ ? calls_->input_counts() : CallInputCounts();
  });
}

} // namespace voip2
