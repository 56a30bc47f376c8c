/*
 * Keeps the call engine's state on one thread, "voip.w", and carries events between the media
 * components, the call sessions and the host. StartUp builds the components there in the order
 * they depend on each other, and Shutdown takes them down on the same thread. Component callbacks
 * arrive on foreign threads and mostly post a copy of their arguments to "voip.w"; packets, frames
 * and many statistics values are handled where they arrive. Calls to the host's observer and
 * connection are queued on "voip.s", which StartServiceThread has to start. Init must come before
 * any work for "voip.w", because posts are dropped while that thread does not exist.
 */
#include "libvoip/voip2/voip2_impl.h"

#include <cstdlib>
#include <ctime>
#include <utility>

#include "base/thread_call.h"
#include "base/time_utils.h"
#include "libvoip/voip2/peer_id.h"

namespace voip2 {

// Starts no thread. The mask session gets functions instead of pointers because the camera manager
// and the call controller are made later, in StartUp, and go in Shutdown; each function looks them
// up when it is called. The layout manager is made here, so it exists before Init. Its hook is
// read from the member, since the parameter has been moved from.
Voip2Impl::Voip2Impl(VoipConnection *connection, VoipObserver *observer, void *render_view_context,
                     EngineComponents components)
    : connection_(connection), observer_(observer), components_(std::move(components)),
      masks_(MasksSession::Environment{
          [this] { return MaskChannel(); },
          [this](int mode) {
            if (camera_mgr_)
              camera_mgr_->SetCaptureMode(mode);
          },
          [this](const std::string &snap_id, int status, unsigned value_a, unsigned value_b) {
            ReportSnap(snap_id, status, value_a, value_b);
          }}) {
  if (components_.create_layout_manager)
    layout_manager_ = components_.create_layout_manager(this, render_view_context,
                                                        local_media_.values().video_on);
}

Voip2Impl::~Voip2Impl() { StopThreads(); }

// The flag goes up first, so other threads can post nothing more. The wait lets work already
// queued finish, and Shutdown still gets through because SendToWorkerRaw exempts its id.
void Voip2Impl::StopThreads() {
  stopping_ = true;
  if (worker_thread_) {
    WaitForWorker();
    SendToWorkerRaw(kMsgShutdown, [this] { Shutdown(); });
  }
  // Host calls that are still waiting hold a pointer to this object, so they are dropped and the
  // host does not receive them.
  if (service_thread_)
    service_thread_->Clear(this);
  worker_thread_.reset();
  service_thread_.reset();
}

bool Voip2Impl::Init(bool /*unused_flag*/, const CreatePrms *create_prms) {
  // The worker thread also stays after a failed StartUp, so a second Init is refused then too, and
  // the destructor can still run Shutdown to release the parts that were made.
  if (worker_thread_)
    return false;
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  service_thread_ = talk_base::CreateNamedThread("voip.s");
  worker_thread_ = talk_base::CreateNamedThread("voip.w");
  // Only "voip.w" is started here; "voip.s" is just created and waits for StartServiceThread.
  if (!service_thread_ || !worker_thread_ || !worker_thread_->Start()) {
    worker_thread_.reset();
    return false;
  }
  // The checker has to know the new thread before StartUp runs, because StartUp checks it first.
  worker_checker_.Rebind(worker_thread_.get());
  const CreatePrms prms = create_prms ? *create_prms : CreatePrms();
  // The send waits for StartUp to end, which is why the local prms may be captured by reference.
  // The false argument is the result when the work could not be run.
  return SendToWorker<bool>(kMsgStartUp, false, [this, &prms] { return StartUp(prms); });
}

// Each step needs parts made before it, so the order matters. A missing hook or a failed part ends
// the start with false and leaves the earlier parts in place for Shutdown. The device monitor is
// the exception: the engine starts without it.
bool Voip2Impl::StartUp(const CreatePrms &create_prms) {
  worker_checker_.Check(__func__);
  create_prms_ = create_prms;

  network_thread_ = talk_base::CreateNamedThread("voip.net");
  if (!network_thread_ || !network_thread_->Start()) {
    network_thread_.reset();
    return false;
  }

  if (components_.create_voice_engine)
    voice_engine_ = components_.create_voice_engine(network_thread_.get(), worker_thread_.get());
  if (!voice_engine_)
    return false;
  if (components_.create_voe_wrap)
    voe_wrap_ = components_.create_voe_wrap(voice_engine_.get());
  // The address is that of the member copy, which lives as long as the engine; the parameter is a
  // local of Init and is gone when Init returns.
  if (!voe_wrap_ || !voe_wrap_->Init(create_prms_.init_flag, &create_prms_))
    return false;
  voe_wrap_->SetDeviceObserver(this);

  if (components_.create_video_engine)
    video_engine_ = components_.create_video_engine(this, network_thread_.get());
  if (!video_engine_)
    return false;
  if (components_.create_vie_wrap)
    vie_wrap_ = components_.create_vie_wrap(video_engine_.get());
  if (!vie_wrap_ || !vie_wrap_->Init(this))
    return false;
  // Links the two media engines; Shutdown undoes the link before it releases either of them.
  vie_wrap_->SetVoiceEngine(voice_engine_.get());

  if (components_.create_sound_mgr)
    sound_mgr_ = components_.create_sound_mgr(this, voe_wrap_.get(), worker_thread_.get());
  if (!sound_mgr_)
    return false;
  if (components_.create_os_monitor)
    os_monitor_ = components_.create_os_monitor(this);
  if (!os_monitor_)
    return false;
  im_msg_queue_ = std::make_unique<ImMsgQueue>(this, [this](unsigned index, int delay_ms) {
    // The queue may be gone by the time its timer fires: the task looks it up again.
    auto repeat = talk_base::NewPostedCall([this, index] {
      if (im_msg_queue_)
        im_msg_queue_->OnRepeatTimer(index);
    });
    // The message is posted under this object as its handler, so the Clear(this) at the end of
    // Shutdown also removes repeats whose delay has not run out.
    worker_thread_->PostDelayed(delay_ms, this, kMsgImMsgRepeat, repeat);
  });
  if (components_.create_camera_mgr)
    camera_mgr_ = components_.create_camera_mgr(video_engine_.get(), this);
  if (!camera_mgr_)
    return false;
  // The codec manager and, below, the transport manager get the address of the same settings
  // object, so both work on one set of values.
  if (components_.create_codec_mgr)
    codec_mgr_ = components_.create_codec_mgr(this, voe_wrap_.get(), vie_wrap_.get(),
                                              &codec_settings_, components_.call_stat);
  if (!codec_mgr_)
    return false;
  if (components_.create_transport_mgr)
    transport_mgr_ = components_.create_transport_mgr(this, worker_thread_.get(), &codec_settings_,
                                                      components_.call_stat);
  if (!transport_mgr_)
    return false;
  // Holds a plain pointer to the transport manager and therefore has to be released before it.
  packet_capture_ = std::make_unique<PacketCapture>(transport_mgr_.get());
  calls_ = CreateCallController();
  if (components_.create_device_monitoring)
    device_monitoring_ = components_.create_device_monitoring();
  if (device_monitoring_) {
    device_monitoring_->RegisterObserver(this);
    device_monitoring_->Start();
  }

  // Flags may have been set before the components existed, so the new ones are brought to the
  // current values here.
  ApplyLocalMedia();
  // The first device scan is queued rather than run here, so it does not hold up the caller
  // waiting in Init.
  worker_thread_->Post(this, kMsgStartUpDone,
                       talk_base::NewPostedCall([this] { OnDeviceListChanged(); }));
  return true;
}

// Runs on "voip.w" and may follow a StartUp that stopped at any step, so it must cope with parts
// that were not made. Users of a part go before the part itself.
void Voip2Impl::Shutdown() {
  // The monitor stops first, so that it asks for no new device scans while the parts they use are
  // being released.
  if (device_monitoring_) {
    device_monitoring_->Stop();
    device_monitoring_.reset();
  }
  // Calls end while transport and media engines still exist, because stopping a call works on
  // both.
  CallStopAll();
  calls_.reset();
  packet_capture_.reset();
  // This option keeps the camera running without any call, so ending the calls is not enough to
  // stop it.
  if (layout_option_) {
    layout_option_ = false;
    if (camera_mgr_)
      camera_mgr_->StopCamera();
  }
  if (vie_wrap_)
    vie_wrap_->SetVoiceEngine(nullptr);
  os_monitor_.reset();
  sound_mgr_.reset();
  camera_mgr_.reset();
  codec_mgr_.reset();
  layout_manager_.reset();
  // Noted before the reset below, since the pointer is null afterwards. The ZID cache is destroyed
  // only if a transport manager existed, and only once that manager is gone.
  const bool had_transport = transport_mgr_ != nullptr;
  transport_mgr_.reset();
  im_msg_queue_.reset();
  if (had_transport && components_.destroy_zid_cache)
    components_.destroy_zid_cache();
  // The wrappers were built on the engines' pointers, so they go first. The network thread goes
  // after the engines, which were both created with it.
  voe_wrap_.reset();
  vie_wrap_.reset();
  video_engine_.reset();
  voice_engine_.reset();
  if (network_thread_) {
    network_thread_->Clear(this);
    network_thread_.reset();
  }
  // Quit ends the loop once this message returns. Clear then removes whatever the teardown itself
  // queued, which would otherwise refer to released parts.
  worker_thread_->Quit();
  worker_thread_->Clear(this);
}

bool Voip2Impl::StartServiceThread() {
  if (!IsOnWorker()) {
    PostToWorker(kMsgStartServiceThread, [this] { StartServiceThread(); });
    return false;
  }
  return service_thread_ && service_thread_->Start();
}

// False on every thread until Init has made the worker thread.
bool Voip2Impl::IsOnWorker() const {
  return worker_thread_ && talk_base::Thread::Current() == worker_thread_.get();
}

// Other threads' work is dropped before Init and once stopping has begun; work posted from
// "voip.w" itself is still accepted. It is queued even when the caller is already on "voip.w", so
// it runs after the current message and not inside it.
void Voip2Impl::PostToWorker(uint32_t id, std::function<void()> work) {
  if (!IsOnWorker() && (!worker_thread_ || stopping_))
    return;
  talk_base::PostCall(worker_thread_.get(), this, id, std::move(work));
}

void Voip2Impl::WaitForWorker() {
  talk_base::WaitForPosted(worker_thread_.get(), this, kMsgBarrier);
}

// A sent message is handled ahead of posted ones. Without the wait, a caller that posts A and then
// sends B could see B run first. False means that the work did not run, so the caller has to use
// its fallback value.
bool Voip2Impl::SendToWorkerRaw(uint32_t id, const std::function<void()> &work) {
  if (!worker_thread_ || (stopping_ && id != kMsgShutdown))
    return false;
  WaitForWorker();
  talk_base::SendCall(worker_thread_.get(), this, id, work);
  return true;
}

// Serves both "voip.w" and "voip.s": the message carries its own function, so its id does not
// choose the handler here.
void Voip2Impl::OnMessage(talk_base::Message *message) { talk_base::RunCall(message); }

// The call runs later on another thread, so the function must own copies of its data. Text and
// byte pointers given to the host point into those copies and are valid only during the callback.
// Without a service thread the call is dropped.
void Voip2Impl::DeliverToHost(uint32_t id, std::function<void()> call) {
  if (service_thread_)
    talk_base::PostCall(service_thread_.get(), this, id, std::move(call));
}

// The hook is asked anew each time and may give null, so each user tests the result.
voip::call_stat::CallStatInt *Voip2Impl::CallStat() const {
  return components_.call_stat ? components_.call_stat() : nullptr;
}

// Components that do not exist yet are skipped; StartUp calls this again at its end. Transport and
// preview get VideoAllowed(), while the sound manager gets the plain video_on flag.
void Voip2Impl::ApplyLocalMedia() {
  worker_checker_.Check(__func__);
  if (transport_mgr_)
    transport_mgr_->SetNetworkFlags(local_media_.AudioSent(), VideoAllowed());
  if (layout_manager_)
    layout_manager_->SetPreviewFlag(VideoAllowed());
  if (sound_mgr_)
    sound_mgr_->SetOutgoingMedia(local_media_.AudioSent(), local_media_.values().video_on);
}

// Decides from the current state alone whether the camera runs, so it can be called after any
// change. Example: video_on is true and one non-telephone call exists, so the camera starts; if
// video_block_a then becomes true, the next call stops it.
void Voip2Impl::UpdateVideoCapture() {
  worker_checker_.Check(__func__);
  if (!camera_mgr_)
    return;
  const LocalMediaValues &flags = local_media_.values();
  // Telephone-number calls carry no video, so they do not count; one other session is enough.
  bool call_with_video = false;
  if (calls_) {
    for (const auto &entry : calls_->sessions())
      call_with_video = call_with_video || !entry.second->pstn();
  }
  // The layout option overrides the flags and the calls: with it the camera runs even when there
  // is no session.
  if (layout_option_ ||
      (flags.video_on && !flags.video_block_a && !flags.video_block_b && call_with_video)) {
    // The argument is true only while a session for kMaskPeerId exists and the layout option is
    // off.
    camera_mgr_->StartCamera(calls_ && calls_->Find(kMaskPeerId) && !layout_option_);
    return;
  }
  camera_mgr_->StopCamera();
}

void Voip2Impl::CheckCameraAutoStop() {
  worker_checker_.Check(__func__);
  if (!camera_auto_stop_ || !local_media_.values().video_on || !camera_mgr_)
    return;
  // Read before the camera is stopped, because the host's notice below still needs the id.
  const std::string device_id = camera_mgr_->CurrentDeviceId();
  if (device_id.empty())
    return;
  // Video that was turned on recently is left alone; a time of 0 means no start was recorded, so
  // no grace period applies. The 32-bit difference survives a clock wrap: started at 4294967290
  // and now at 10 gives 16 ms.
  if (video_enabled_time_ != 0 &&
      static_cast<uint32_t>(talk_base::Time() - video_enabled_time_) < kCameraAutoStopMs)
    return;
  if (auto *stat = CallStat())
    stat->OnCameraStopped();
  camera_mgr_->StopCamera();
  NotifyDeviceStatusChanged(VideoCapturing, device_id, kDeviceStatusCameraStopped);
  // The flag is cleared too, because the next UpdateVideoCapture would otherwise start the camera
  // again.
  LocalMediaValues next = local_media_.values();
  next.video_on = false;
  SetLocalMediaFlags(next);
  if (calls_)
    calls_->ReportCameraStopped();
}

// Host callbacks.

void Voip2Impl::NotifyDeviceListChanged(DeviceType type) {
  DeliverToHost(kMsgHostDeviceListChanged, [this, type] { observer_->DeviceListChanged(type); });
}

void Voip2Impl::NotifyDeviceStatusChanged(DeviceType type, const std::string &device_id,
                                          DeviceStatus status) {
  DeliverToHost(kMsgHostDeviceStatusChanged, [this, type, device_id, status] {
    observer_->DeviceStatusChanged(type, device_id.c_str(), status);
  });
}

void Voip2Impl::NotifyMissedCall(const std::string &account_id, const std::string &peer_id,
                                 const std::string &call_id, unsigned timestamp) {
  DeliverToHost(kMsgHostMissedCall, [this, account_id, peer_id, call_id, timestamp] {
    observer_->MissedCall(account_id.c_str(), peer_id.c_str(), call_id.c_str(), timestamp);
  });
}

void Voip2Impl::NotifySessionEvent(const std::string &account_id, const std::string &peer_id,
                                   const std::string &call_id, voip2::SessionEvent event) {
  DeliverToHost(kMsgHostSessionEvent, [this, account_id, peer_id, call_id, event] {
    observer_->SessionEvent(account_id.c_str(), peer_id.c_str(), call_id.c_str(), event);
  });
}

namespace {

// data() of an empty vector need not be null, so this gives the host a definite null together with
// length 0.
const unsigned char *BytesOrNull(const std::vector<uint8_t> &bytes) {
  return bytes.empty() ? nullptr : bytes.data();
}

} // namespace

// Copies the bytes, so the caller may reuse its buffer on return. Without a queue, which is the
// case before StartUp has made it and after Shutdown, the message is dropped.
void Voip2Impl::PostVoipMsg(const std::string &account_id, const std::string &peer_id,
                            const std::string &session_id, VoipOutgoingMsg kind,
                            const uint8_t *data, size_t length, bool flush) {
  if (im_msg_queue_)
    im_msg_queue_->Send(session_id, account_id, peer_id, kind,
                        std::vector<uint8_t>(data, data + length), flush);
}

// The index travels with the message, so that the host can name it later in SetMessageResult.
void Voip2Impl::OnImMsgDeliver(const std::string &account_id, VoipOutgoingMsg kind,
                               const std::vector<uint8_t> &bytes, unsigned index) {
  DeliverToHost(kMsgHostSendVoipMsg, [this, account_id, kind, bytes, index] {
    connection_->SendVoipMsg(account_id.c_str(), kind,
                             reinterpret_cast<const char *>(BytesOrNull(bytes)),
                             static_cast<unsigned>(bytes.size()), index);
  });
}

// Component observers: each first moves itself onto "voip.w". The ones without work here are
// taken up by the session code.

void Voip2Impl::OnTransportReady(const std::string &peer_id) {
  // The controller is tested when the task runs and not when it is posted, since it may have been
  // released in between. The callbacks below do the same.
  PostToWorker(kMsgTransportReady, [=] {
    if (calls_)
      calls_->OnTransportReady(peer_id);
  });
}

void Voip2Impl::OnLocalDescriptionChanged(const std::string &peer_id) {
  PostToWorker(kMsgLocalDescriptionChanged, [=] {
    if (calls_)
      calls_->OnLocalDescriptionChanged(peer_id);
  });
}

void Voip2Impl::OnConnectionStateChanged(const std::string &peer_id, voip::ConnectionState audio,
                                         voip::ConnectionState video) {
  PostToWorker(kMsgTransportConnectionState, [=] {
    if (calls_)
      calls_->OnConnectionState(peer_id, audio, video);
  });
}

void Voip2Impl::OnRemoteMediaChanged(const std::string &peer_id, bool audio_on, bool video_on) {
  PostToWorker(kMsgTransportRemoteMedia, [=] {
    if (calls_)
      calls_->OnRemoteMedia(peer_id, audio_on, video_on);
  });
}

void Voip2Impl::OnRemoteStreamValue(const std::string &peer_id, unsigned value) {
  PostToWorker(kMsgTransportRemoteStream, [=] {
    if (calls_)
      calls_->OnRemoteStreamValue(peer_id, value);
  });
}

void Voip2Impl::OnZrtpStateChanged(const std::string &peer_id, voip::ZrtpSession::ZrtpState state) {
  PostToWorker(kMsgTransportZrtpState, [=] {
    if (calls_)
      calls_->OnZrtpState(peer_id, state);
  });
}

void Voip2Impl::OnRtcpAppReceived(const std::string &peer_id, uint8_t /*subtype*/,
                                  const char name[4], const std::string &data) {
  // The name is four bytes without a terminator, and the parameter is really a pointer. Capturing
  // it directly would copy only the pointer, so the bytes are put into a string first.
  const std::string name_copy(name, 4);
  PostToWorker(kMsgRtcpAppReceived, [=] {
    if (calls_)
      calls_->OnRtcpApp(peer_id, name_copy.data(), data);
  });
}

void Voip2Impl::OnConnectionQuality(const std::string &peer_id, voip::ConnectionQuality quality) {
  PostToWorker(kMsgConnectionQuality, [=] {
    if (calls_)
      calls_->OnConnectionQuality(peer_id, quality);
  });
}

// The media channels' outgoing packets, on the media engines' threads. The channels stop before
// the transport manager goes.
void Voip2Impl::OnTransportData(const std::string &peer_id, const uint8_t *data, size_t length) {
  if (length != 0 && transport_mgr_)
    transport_mgr_->SendTransportMsg(peer_id, data, length);
}

void Voip2Impl::SendMediaPacket(const std::string &peer_id, bool audio, bool rtcp,
                                const uint8_t *data, size_t length) {
  if (length != 0 && transport_mgr_)
    transport_mgr_->SendMediaPacket(peer_id, audio, rtcp, data, length);
}

// On the video engine's decoding threads, as the preview frames come on the capture thread.
void Voip2Impl::OnRemoteFrame(const std::string &peer_id, const webrtc::VideoFrame &frame) {
  if (layout_manager_)
    layout_manager_->OnFrame(peer_id, frame);
}

void Voip2Impl::OnEarlyMediaPacket(const std::string &peer_id, bool /*is_audio*/) {
  PostToWorker(kMsgEarlyMediaPacket, [=] {
    if (calls_)
      calls_->OnEarlyMedia(peer_id);
  });
}

void Voip2Impl::OnSnapPicture(const std::vector<uint8_t> &pixels, unsigned width, unsigned height) {
  DeliverToHost(kMsgHostSnapPicture, [this, pixels, width, height] {
    observer_->SnapPicture(BytesOrNull(pixels), static_cast<unsigned>(pixels.size()), width,
                           height);
  });
}

// Queued for the host straight from the calling thread, so statuses reported by one thread reach
// the host in the order they were reported.
void Voip2Impl::OnSnapStatus(const std::string &peer_id, SnapRecordingStatus status,
                             unsigned value_a, unsigned value_b, const std::vector<uint8_t> &data) {
  DeliverToHost(kMsgHostSnapRecordingStatus, [=] {
    observer_->SnapRecordingStatusChanged(peer_id.c_str(), status, value_a, value_b,
                                          BytesOrNull(data), static_cast<unsigned>(data.size()));
  });
}

void Voip2Impl::OnVolumeChanged(voip::AudioDeviceType type, unsigned level) {
  // Maps the level range 0 to 255 onto 0.0 to 1.0; a level of 51 gives 0.2.
  const float volume = static_cast<float>(level) / 255.0f;
  DeliverToHost(kMsgHostVolumeChanged, [this, type, volume] {
    // The cast keeps the number, so both enums have to number the audio devices alike.
    observer_->AudioDeviceVolumeChanged(static_cast<DeviceType>(type), volume);
  });
}

void Voip2Impl::OnMuteChanged(voip::AudioDeviceType type, bool muted) {
  // The remembered mute belongs to "voip.w", where RefreshAudioDevices compares against it, so it
  // is written only there. A type other than recording counts as the speaker.
  PostToWorker(kMsgVoiceDeviceMute, [=] {
    (type == voip::kAudioDeviceRecording ? mic_mute_ : speaker_mute_) = muted;
    DeliverToHost(kMsgHostMuteChanged, [this, type, muted] {
      observer_->AudioDeviceMuteChanged(static_cast<DeviceType>(type), muted);
    });
  });
}

void Voip2Impl::OnDeviceText(const std::string &text) {
  if (auto *stat = CallStat())
    stat->OnAudioDeviceText(text);
}

void Voip2Impl::OnDeviceError(int code) {
  if (auto *stat = CallStat())
    stat->OnAudioDeviceStatus(static_cast<voip::call_stat::CallStatInt::DeviceStatusCode>(code));
  // The statistics sink gets every code, but the host hears only of 1 as a failure and 0 as
  // recovery, both with an empty device id.
  if (code == 1)
    NotifyDeviceStatusChanged(AudioPlayback, "", kDeviceStatusPlaybackFailed);
  else if (code == 0)
    NotifyDeviceStatusChanged(AudioPlayback, "", kDeviceStatusOk);
}

void Voip2Impl::OnAudioPath(int code) {
  if (auto *stat = CallStat())
    stat->OnAudioDevicePath(static_cast<voip::call_stat::CallStatInt::AudioDevicePathCode>(code));
}

void Voip2Impl::OnDeviceEvent(int /*value*/) {}

void Voip2Impl::OnCameraState(const std::string &device_id, int capture_state, unsigned /*value*/) {
  PostToWorker(kMsgCameraState, [=] {
    // The comparison is made on "voip.w" when the report is handled, so a late report from a
    // camera that has since been switched away is ignored.
    if (!camera_mgr_ || device_id.empty() || device_id != camera_mgr_->CurrentDeviceId())
      return;
    ApplyCameraCaptureState(device_id, capture_state);
  });
}

namespace {

// Capture states 0..5 as the page's device statuses: 2 the camera failed, 1 it works again,
// 5 it was taken away. -1: a state the engine does not act on.
int DeviceStatusOfCaptureState(int capture_state) {
  static constexpr int kStatus[] = {0, 2, 1, 5, -1, 5};
  // The state comes from outside as a plain int, so it is checked before it indexes the table;
  // both 6 and -1 give -1.
  if (capture_state < 0 || capture_state > 5)
    return -1;
  return kStatus[capture_state];
}

} // namespace

// Turns a capture state into flags and a host notice. State 1 gives status 2: masks are cancelled
// and camera_failed is set. State 2 gives status 1 and clears camera_failed. States 3 and 5 give
// status 5: masks are cancelled and video_on goes off. State 0 changes no flag, but the host is
// still told.
void Voip2Impl::ApplyCameraCaptureState(const std::string &device_id, int capture_state) {
  worker_checker_.Check(__func__);
  if (capture_state == 4) {
    // The camera delivers nothing for now: the page clears its picture.
    OnCameraPicture({}, 0, 0);
    return;
  }
  const int status = DeviceStatusOfCaptureState(capture_state);
  if (status < 0)
    return;
  if (status == 2 || status == 5)
    masks_.CancelForCameraChange();
  // Works on a copy and hands it over whole, so the changes of one state take effect together.
  LocalMediaValues next = local_media_.values();
  if (status == 5)
    next.video_on = false;
  if (status == 2)
    next.camera_failed = true;
  else if (status == 1)
    next.camera_failed = false;
  SetLocalMediaFlags(next);
  NotifyDeviceStatusChanged(VideoCapturing, device_id, static_cast<DeviceStatus>(status));
}

void Voip2Impl::OnCameraListChanged() { NotifyDeviceListChanged(VideoCapturing); }

void Voip2Impl::OnFocusPoint(bool show, float x, float y) {
  PostToWorker(kMsgCameraFocusPoint, [=] {
    if (layout_manager_)
      layout_manager_->ShowFocusPoint(show, x, y);
  });
}

void Voip2Impl::OnCameraEvent(int /*value*/) {}

// The selected camera's events, on the video engine's threads.
void Voip2Impl::OnCameraStatus(const std::string &device_id, voip::VideoCaptureType kind,
                               int location, int status, int extra) {
  // The sink gets the status of whichever camera reported, on the reporting thread; the filter for
  // the current camera comes later, in OnCameraState.
  if (auto *stat = CallStat())
    stat->OnCaptureDeviceStatus(
        static_cast<voip::call_stat::CallStatInt::VideoCaptureDeviceType>(kind),
        static_cast<voip::call_stat::CallStatInt::VideoCaptureDeviceLocation>(location),
        static_cast<voip::call_stat::CallStatInt::DeviceStatusCode>(status));
  OnCameraState(device_id, status, static_cast<unsigned>(extra));
}

void Voip2Impl::OnCameraDeviceValue(const std::string & /*device_id*/, int value) {
  if (auto *stat = CallStat())
    stat->OnCaptureDeviceValue(value);
}

void Voip2Impl::OnCaptureValue(bool show, float x, float y) { OnFocusPoint(show, x, y); }

// On the capture thread: the layout manager takes preview frames from there.
void Voip2Impl::OnPreviewFrame(const webrtc::VideoFrame &frame) {
  // This name stands in the place of a peer id and marks the frame as the local preview; remote
  // frames pass their real peer id.
  if (layout_manager_)
    layout_manager_->OnFrame("@preview", frame);
}

void Voip2Impl::OnCameraPicture(const std::vector<uint8_t> &pixels, unsigned width,
                                unsigned height) {
  // An empty picture of size 0 by 0 is the clearing signal sent for capture state 4; the host then
  // gets a null pointer.
  DeliverToHost(kMsgHostCameraPicture, [this, pixels, width, height] {
    observer_->CameraPicture(BytesOrNull(pixels), static_cast<unsigned>(pixels.size()), width,
                             height);
  });
}

void Voip2Impl::OnCameraCapability(const std::string &device_id, int32_t flash_modes,
                                   int16_t location) {
  // Passes through "voip.w" before "voip.s", so the report stays behind work that was already
  // queued on "voip.w".
  PostToWorker(kMsgCameraCapability, [=] {
    VideoDeviceCapability capability;
    capability.flash_modes = flash_modes;
    capability.location = location;
    DeliverToHost(kMsgHostVideoDeviceCapability, [this, device_id, capability] {
      observer_->VideoDeviceCapabilityChanged(device_id.c_str(), capability);
    });
  });
}

void Voip2Impl::OnMouseTap(void *window, const std::string &peer_id, MouseTap tap, ViewArea area) {
  // No engine state is touched here. The extra pass over "voip.w" keeps taps in order with the
  // layout's other reports, which take the same way.
  PostToWorker(kMsgLayoutMouseTap, [=] {
    DeliverToHost(kMsgHostRenderMouseTap,
                  [=] { observer_->RenderMouseTap(peer_id.c_str(), window, tap, area); });
  });
}

void Voip2Impl::OnButtonPressed(void *window, const std::string &peer_id, voip::ButtonType button) {
  PostToWorker(kMsgLayoutButton, [=] {
    DeliverToHost(kMsgHostButtonPressed,
                  [=] { observer_->ButtonPressed(peer_id.c_str(), window, button); });
  });
}

void Voip2Impl::OnFrameProportion(void *window, float proportion) {
  PostToWorker(kMsgLayoutFrameProportion, [=] {
    DeliverToHost(kMsgHostFrameSizeChanged,
                  [=] { observer_->FrameSizeChanged(window, proportion); });
  });
}

void Voip2Impl::OnPeerVideoInWindow(void *window, const std::string &peer_id, bool shown) {
  PostToWorker(kMsgLayoutPeerVideo, [=] {
    DeliverToHost(kMsgHostVideoStreamChanged,
                  [=] { observer_->VideoStreamChanged(peer_id.c_str(), window, shown); });
  });
}

// The two values are used as a pointer position, whichever window they come from.
void Voip2Impl::OnWindowGeometry(void * /*window*/, float a, float b) {
  PostToWorker(kMsgLayoutGeometry, [=] { MovePointer(a, b); });
}

// A mask that takes pointer events gets them; otherwise they steer the camera, unless the mask
// keeps the capture to itself.
void Voip2Impl::MovePointer(double x, double y) {
  constexpr int kMaskPointerMove = 10;
  if (!camera_mgr_)
    return;
  // Both flags come from the last OnMaskProperties. With the window option set the mask gets the
  // event; with neither set the camera gets the position; with only the capture flag set the move
  // is dropped.
  if (mask_window_option_)
    camera_mgr_->PointerEvent(kMaskPointerMove, x, y);
  else if (!mask_capture_flag_)
    camera_mgr_->SetPointerPosition(x, y);
}

void Voip2Impl::OnWindowValue(void *, float) {
  // The value has no use on "voip.w"; the message keeps its place among the layout's reports.
  PostToWorker(kMsgLayoutValue, [] {});
}

void Voip2Impl::OnDeviceListChanged() {
  // Also used for the first scan after StartUp, when the remembered counts are compared with the
  // real ones for the first time.
  PostToWorker(kMsgDeviceListChanged, [=] {
    RefreshAudioDevices(AudioPlayback);
    RefreshAudioDevices(AudioRecording);
    if (!camera_mgr_)
      return;
    const unsigned cameras = camera_mgr_->GetDeviceCount();
    // The host is told only when the number of cameras differs from the remembered one, so
    // repeated scans stay quiet.
    if (cameras != capture_device_count_) {
      capture_device_count_ = cameras;
      NotifyDeviceListChanged(VideoCapturing);
    }
  });
}

// Compares the devices of one kind with what was remembered, repairs mute and selection, and then
// tells the host. Example: a first microphone arrives muted, so the count goes from 0 to 1; it is
// unmuted, which matches a remembered false, and the host hears only of the changed list.
void Voip2Impl::RefreshAudioDevices(DeviceType type) {
  worker_checker_.Check(__func__);
  const auto audio =
      type == AudioRecording ? voip::kAudioDeviceRecording : voip::kAudioDevicePlayback;
  unsigned count = 0;
  // Without a count nothing is compared, and the remembered values stay for the next scan.
  if (!voe_wrap_ || !voe_wrap_->GetDeviceCount(audio, &count))
    return;
  // References, so that one body serves both kinds and the assignment to the count below reaches
  // the right member.
  bool &remembered_mute = type == AudioRecording ? mic_mute_ : speaker_mute_;
  unsigned &remembered_count =
      type == AudioRecording ? recording_device_count_ : playback_device_count_;
  bool muted = false;
  // A failed query is treated as no change, so it cannot by itself cause a mute report.
  if (!voe_wrap_->GetDeviceMute(audio, &muted))
    muted = remembered_mute;
  // A device that comes up muted when none was there before is unmuted.
  if (remembered_count == 0 && muted && voe_wrap_->SetDeviceMute(audio, false))
    muted = false;
  // Only announces the difference; the remembered mute is updated by the task that OnMuteChanged
  // posts, after this scan.
  if (muted != remembered_mute)
    OnMuteChanged(audio, muted);
  // The chosen device may be the one that went away. Selecting it again shows whether it still
  // works; if that fails, an empty id is selected instead and the audio processing defaults are
  // applied anew.
  if (count < remembered_count) {
    std::string selected;
    voe_wrap_->GetSelectedDevice(audio, &selected);
    if (!voe_wrap_->SetDevice(audio, selected)) {
      voe_wrap_->SetDevice(audio, std::string());
      voe_wrap_->ApplyAudioProcessingDefaults();
    }
  }
  if (count != remembered_count) {
    // Stored last, because the unmute and removal checks above need the old count.
    remembered_count = count;
    NotifyDeviceListChanged(type);
  }
}

void Voip2Impl::OnDeviceStateChanged(bool value) {
  PostToWorker(kMsgDeviceEvent, [=] {
    if (sound_mgr_)
      sound_mgr_->SetDeviceFlag(value);
  });
}

void Voip2Impl::OnVideoEngineEvent() {
  PostToWorker(kMsgCameraAutoStopCheck, [=] { CheckCameraAutoStop(); });
}

void Voip2Impl::OnOsSoundFlag(bool value) {
  PostToWorker(kMsgOsState0, [=] {
    if (sound_mgr_)
      sound_mgr_->SetOsFlag(value);
  });
}

void Voip2Impl::OnVideoPauseA(bool value) {
  PostToWorker(kMsgOsState1, [=] {
    // An unchanged value ends here, so neither the camera nor the sound manager is disturbed by a
    // repeated report.
    if (value == local_media_.values().video_block_a)
      return;
    LocalMediaValues next = local_media_.values();
    next.video_block_a = value;
    // The flags must be set before UpdateVideoCapture, which reads them to decide on the camera.
    SetLocalMediaFlags(next);
    UpdateVideoCapture();
    if (sound_mgr_)
      sound_mgr_->SetVideoBlockA(value);
  });
}

// Independent of the first pause flag: either one alone keeps video capture off, and both must be
// clear before it resumes. The sound manager is not told of this one.
void Voip2Impl::OnVideoPauseB(bool value) {
  PostToWorker(kMsgOsState2, [=] {
    LocalMediaValues next = local_media_.values();
    next.video_block_b = value;
    SetLocalMediaFlags(next);
    UpdateVideoCapture();
  });
}

void Voip2Impl::OnGsmCall(bool interrupted) {
  PostToWorker(kMsgOsGsmCall, [=] {
    // A telephone call of the system takes the audio devices while it lasts.
    LocalMediaValues next = local_media_.values();
    // Blocks only audio; the camera decision does not look at this flag, so the capture is not
    // updated here.
    next.audio_block = interrupted;
    SetLocalMediaFlags(next);
    DeliverToHost(kMsgHostInterruptByGsmCall,
                  [this, interrupted] { observer_->InterruptByGsmCall(interrupted); });
  });
}

void Voip2Impl::OnNetworkType(int type, int /*subtype*/) {
  // Network reports go only to the statistics sink, on the reporting thread; no session is told
  // from here.
  if (auto *stat = CallStat())
    stat->OnNetworkType(type);
}

void Voip2Impl::OnNetworkValue(int /*value*/, bool flag) {
  if (auto *stat = CallStat())
    stat->OnNetworkFlag(flag);
}

void Voip2Impl::OnSpeakerphoneChanged(bool on) {
  PostToWorker(kMsgSpeakerphoneChanged, [=] {
    DeliverToHost(kMsgHostSpeakerphoneChanged,
                  [this, on] { observer_->AudioDeviceSpeakerphoneChanged(on); });
  });
}

void Voip2Impl::OnMinimalBandwidthModeChanged(bool on) {
  DeliverToHost(kMsgHostMinimalBandwidthMode,
                [this, on] { observer_->MinimalBandwidthMode_StateChanged(on); });
}

void Voip2Impl::OnMaskState(bool on, const std::string &text) {
  if (auto *stat = CallStat())
    stat->OnMaskState(on);
  // Goes to the host without a pass over "voip.w", so it may overtake reports that are still
  // queued there.
  DeliverToHost(kMsgHostMaskStateChanged,
                [this, on, text] { observer_->MaskStateChanged(on, text.c_str()); });
}

void Voip2Impl::OnMaskFlag(bool on) {
  if (auto *stat = CallStat())
    stat->OnMaskFlag(on);
  DeliverToHost(kMsgHostMaskFlagChanged, [this, on] { observer_->MaskFlagChanged(on); });
}

void Voip2Impl::OnMaskLoadStatus(const std::string &mask_path, int32_t status) {
  // Unlike the two mask reports above, this one goes through "voip.w" and reaches the statistics
  // sink from there.
  PostToWorker(kMsgMaskLoadStatus, [=] {
    if (auto *stat = CallStat())
      stat->OnMaskLoadStatus(mask_path, status);
    DeliverToHost(kMsgHostMaskLoadStatus, [this, mask_path, status] {
      observer_->MaskLoadStatus(mask_path.c_str(), static_cast<mask::UrhoMaskLoadStatus>(status));
    });
  });
}

void Voip2Impl::OnMaskProperties(const mask::MaskProp &properties) {
  PostToWorker(kMsgMaskProperties, [=] {
    if (LumoChannel *mask = MaskChannel())
      mask->ApplyMaskEffects(properties);
    // Kept even when there is no mask channel, because MovePointer reads both flags for each
    // pointer move. The layout windows get the same window option, so that windows and pointer
    // handling agree.
    mask_capture_flag_ = properties.capture_flag;
    mask_window_option_ = properties.window_option;
    if (layout_manager_)
      layout_manager_->SetAllWindowsOptionA(properties.window_option);
  });
}

void Voip2Impl::OnMaskValue(unsigned value) {
  PostToWorker(kMsgMaskValue, [=] {
    DeliverToHost(kMsgHostMaskValue, [this, value] { observer_->MaskValue(value); });
  });
}

// Null until StartUp has made the call controller and again after Shutdown; the result should be
// fetched anew for each use, since the channel belongs to the calls.
LumoChannel *Voip2Impl::MaskChannel() { return calls_ ? calls_->MaskChannel() : nullptr; }

void Voip2Impl::ReportSnap(const std::string &snap_id, int status, unsigned value_a,
                           unsigned value_b) {
  worker_checker_.Check(__func__);
  // Posted behind the writer's output that the masks channel still has queued here, so that the
  // page has a file's last pieces before the status that ends its snap.
  worker_thread_->Post(this, kMsgSnapStatus, talk_base::NewPostedCall([=] {
                         // Snap statuses from here carry no bytes, so the host receives a null
                         // data pointer with length 0. The snap id is captured by copy because the
                         // reference may not outlive the post.
                         OnSnapStatus(snap_id, static_cast<SnapRecordingStatus>(status), value_a,
                                      value_b, {});
                       }));
}

} // namespace voip2
