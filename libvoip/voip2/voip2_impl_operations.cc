// The engine operations: each carries its work onto "voip.w" (posted, or sent when it has a
// result) and does it there, mostly by handing it to a manager or the call controller.
#include "libvoip/voip2/voip2_impl.h"

#include "base/time_utils.h"
#include "libvoip/voip2/proxy_settings.h"
#include "libvoip/voip2/window_settings_converter.h"

namespace voip2 {

// The account is stored as well as passed on: a controller made later takes it from these fields
// in CreateCallController.
void Voip2Impl::SetAccount(const std::string &account_id, AccountType type) {
  PostToWorker(kMsgSetAccount, [=] {
    account_id_ = account_id;
    account_type_ = type;
    if (auto *stat = CallStat())
      stat->SetAccountId(account_id);
    if (calls_)
      calls_->SetAccount(account_id, type);
  });
}

// The flag and the queue are separate readers of the same setting: the controller asks for
// message_acks_ through its environment, while the queue has to be told.
void Voip2Impl::EnableMessageAcks() {
  PostToWorker(kMsgEnableMessageAcks, [=] {
    message_acks_ = true;
    if (im_msg_queue_)
      im_msg_queue_->EnableConfirmation();
  });
}

void Voip2Impl::DisableAllocRequest() {
  PostToWorker(kMsgDisableAllocRequest, [=] { alloc_request_ = false; });
}

// Stores the value only. The call controller picks it up through os_monitor_option the next time
// it asks.
void Voip2Impl::EnableOsStateQuery(bool notify) {
  PostToWorker(kMsgEnableOsStateQuery, [=] { os_state_query_ = notify; });
}

void Voip2Impl::DisableCameraAutoStop() {
  PostToWorker(kMsgDisableCameraAutoStop, [=] { camera_auto_stop_ = false; });
}

void Voip2Impl::SetSoundMgrFlag() {
  PostToWorker(kMsgSetSoundMgrFlag, [=] {
    if (sound_mgr_)
      sound_mgr_->EnableSpeakerPolicy();
  });
}

void Voip2Impl::SetCodecMgrSeconds(unsigned seconds) {
  PostToWorker(kMsgSetCodecMgrSeconds, [=] {
    if (codec_mgr_)
      codec_mgr_->SetRefreshIdleSeconds(seconds);
  });
}

void Voip2Impl::SetMinimalBandwidthMode(bool on) {
  PostToWorker(kMsgSetMinimalBandwidthMode, [=] {
    // The order of the tests matters. The codec manager gets the new mode even without a
    // controller, and the calls announce it only when SetMbm answered true.
    if (codec_mgr_ && codec_mgr_->SetMbm(on) && calls_)
      calls_->AnnounceMbm(on);
  });
}

// The running sessions go along with the switch, so the capture can take up calls that began
// before it was turned on.
void Voip2Impl::EnableRtpDump(bool on) {
  PostToWorker(kMsgEnableRtpDump, [=] {
    if (packet_capture_ && calls_)
      packet_capture_->Enable(on, calls_->sessions());
  });
}

// The packet capture follows the running calls, the mask channel the masks session.
void Voip2Impl::OnSessionsChanged() {
  // Called by the controller through sessions_changed, which must happen on the worker. The camera
  // decision is taken again here because it depends on whether a call is running.
  worker_checker_.Check(__func__);
  UpdateVideoCapture();
  if (packet_capture_ && calls_)
    packet_capture_->Follow(calls_->sessions());
}

void Voip2Impl::SetLayoutOption(bool on) {
  PostToWorker(kMsgSetLayoutOption, [=] {
    // A repeated value ends here, so the layout is told once per change and the camera decision is
    // not taken again.
    if (on == layout_option_)
      return;
    layout_option_ = on;
    UpdateVideoCapture();
    if (layout_manager_)
      layout_manager_->SetLayoutFlag(on);
  });
}

namespace {

bool IsAudioDevice(DeviceType type) { return type == AudioRecording || type == AudioPlayback; }

// Maps every type other than AudioRecording to playback, so callers test IsAudioDevice first;
// without that, VideoCapturing would act on the speaker.
voip::AudioDeviceType AudioType(DeviceType type) {
  return type == AudioRecording ? voip::kAudioDeviceRecording : voip::kAudioDevicePlayback;
}

} // namespace

unsigned Voip2Impl::GetDeviceCount(DeviceType type) {
  return SendToWorker<unsigned>(kMsgGetDeviceCount, 0, [this, type] {
    unsigned count = 0;
    // Set back to 0 on failure, so a count the voice engine may have written before failing does
    // not get out.
    if (IsAudioDevice(type) && voe_wrap_ && !voe_wrap_->GetDeviceCount(AudioType(type), &count))
      count = 0;
    if (type == VideoCapturing && camera_mgr_)
      count = camera_mgr_->GetDeviceCount();
    return count;
  });
}

bool Voip2Impl::GetDevice(DeviceType type, unsigned index, std::string *name, std::string *id) {
  // The lambda copies the name and id pointers, not the strings. The worker writes through them
  // while the caller waits for the result.
  return SendToWorker<bool>(kMsgGetDevice, false, [=] {
    if (IsAudioDevice(type))
      return voe_wrap_ && voe_wrap_->GetDeviceName(AudioType(type), index, name, id);
    if (type == VideoCapturing)
      return camera_mgr_ && camera_mgr_->GetDevice(index, name, id);
    return false;
  });
}

bool Voip2Impl::GetVideoDeviceType(const std::string &device_id, voip::VideoCaptureType *type) {
  return SendToWorker<bool>(kMsgGetVideoDeviceType, false, [&] {
    return camera_mgr_ && camera_mgr_->GetDeviceType(device_id, type);
  });
}

void Voip2Impl::SetDevice(DeviceType type, const std::string &device_id) {
  PostToWorker(kMsgSetDevice, [=] {
    if (IsAudioDevice(type) && voe_wrap_) {
      // The processing defaults follow every selection, whether or not it succeeded.
      voe_wrap_->SetDevice(AudioType(type), device_id);
      voe_wrap_->ApplyAudioProcessingDefaults();
    } else if (type == VideoCapturing && camera_mgr_) {
      camera_mgr_->SelectDevice(device_id);
    }
  });
}

// Handles the user's own mute. The device is touched only when the state differs, but the resume
// value is written each time. Muting the microphone sets microphone_resume to false, so the end of
// a later system call leaves it muted.
void Voip2Impl::SetDeviceMute(DeviceType type, bool mute) {
  PostToWorker(kMsgSetDeviceMute, [=] {
    if (!IsAudioDevice(type) || !voe_wrap_)
      return;
    // A reference, so the assignment below updates the member that GetDeviceMute and
    // ApplyDeviceMute read.
    bool &remembered = type == AudioRecording ? mic_mute_ : speaker_mute_;
    if (mute != remembered) {
      voe_wrap_->SetDeviceMute(AudioType(type), mute);
      remembered = mute;
    }
    // What the device comes back to after an audio block.
    LocalMediaValues next = local_media_.values();
    (type == AudioRecording ? next.microphone_resume : next.speaker_resume) = !mute;
    SetLocalMediaFlags(next);
  });
}

// The one place where a change of the local media values is spread. Callers pass a full copy with
// their field changed, and Set compares it with the old values. Set must run first, because
// AudioSent() and VideoAllowed() below have to answer for the new state.
void Voip2Impl::SetLocalMediaFlags(const LocalMediaValues &next) {
  worker_checker_.Check(__func__);
  const LocalMediaChange change = local_media_.Set(next);
  if (!change.changed)
    return;
  if (change.video_sent_changed && layout_manager_)
    layout_manager_->SetPreviewFlag(VideoAllowed());
  if (calls_)
    calls_->ApplySending(change.audio_sent_changed, change.video_sent_changed);
  // Both flags go out together, so one call covers a change of audio, of video or of both.
  if ((change.audio_sent_changed || change.video_sent_changed) && transport_mgr_)
    transport_mgr_->SetNetworkFlags(local_media_.AudioSent(), VideoAllowed());
  if (sound_mgr_) {
    if (change.video_block_b_changed)
      sound_mgr_->SetRouteFrozen(next.video_block_b);
    // Gets the user's video_on, not VideoAllowed(), so video that is on but blocked still counts
    // as on here.
    sound_mgr_->SetOutgoingMedia(local_media_.AudioSent(), next.video_on);
  }
  ApplyDeviceMute(AudioRecording, change.microphone);
  ApplyDeviceMute(AudioPlayback, change.speaker);
}

// Carries out a mute that followed from the media flags, such as a system call. Nothing happens if
// none was requested or the device is already in that state, so a microphone the user muted is
// neither muted nor reported a second time. A real change is also reported to the host.
void Voip2Impl::ApplyDeviceMute(DeviceType type, const MuteRequest &request) {
  worker_checker_.Check(__func__);
  bool &muted = type == AudioRecording ? mic_mute_ : speaker_mute_;
  if (!request.requested || request.mute == muted || !voe_wrap_)
    return;
  voe_wrap_->SetDeviceMute(AudioType(type), request.mute);
  muted = request.mute;
  // Copied because the host callback can run later on another thread, when the request reference
  // is no longer valid.
  const bool mute = request.mute;
  DeliverToHost(kMsgHostMuteChanged,
                [this, type, mute] { observer_->AudioDeviceMuteChanged(type, mute); });
}

bool Voip2Impl::GetDeviceMute(DeviceType type) {
  return SendToWorker<bool>(kMsgGetDeviceMute, false, [this, type] {
    // Types that are neither recording nor playback answer false.
    return type == AudioRecording ? mic_mute_ : type == AudioPlayback && speaker_mute_;
  });
}

void Voip2Impl::SetDeviceVolume(DeviceType type, float volume) {
  PostToWorker(kMsgSetDeviceVolume, [=] {
    // Truncated: 0.5 is level 127. A level the voice engine refuses leaves the volume as it was.
    if (IsAudioDevice(type) && voe_wrap_)
      voe_wrap_->SetDeviceVolume(AudioType(type), static_cast<unsigned>(volume * 255.0));
  });
}

// The inverse of SetDeviceVolume up to its truncation: 0.5 is stored as level 127 and reads back
// as about 0.498. A failed read and a type that is not audio both give 0.
float Voip2Impl::GetDeviceVolume(DeviceType type) {
  return SendToWorker<float>(kMsgGetDeviceVolume, 0.0f, [this, type] {
    unsigned level = 0;
    if (!IsAudioDevice(type) || !voe_wrap_ || !voe_wrap_->GetDeviceVolume(AudioType(type), &level))
      return 0.0f;
    return static_cast<float>(level / 255.0);
  });
}

void Voip2Impl::SetProxy(voip::ProxyType type, const std::string &address, const std::string &user,
                         const std::string &password) {
  PostToWorker(kMsgSetProxy, [=] {
    // Statistics get the settings as passed in, whether or not there is a transport manager to
    // take the converted form.
    if (auto *stat = CallStat())
      stat->SetProxySettings(type, address, user, password);
    if (transport_mgr_)
      transport_mgr_->SetProxyInfo(MakeProxyInfo(type, address, user, password));
  });
}

void Voip2Impl::SetSound(SoundEvent event, const std::string &path,
                         const std::vector<unsigned> &vibration) {
  PostToWorker(kMsgSetSound, [=] {
    if (sound_mgr_)
      sound_mgr_->SetSoundFile(event, path, vibration);
  });
}

void Voip2Impl::SetSoundFromMemory(SoundEvent event, const std::vector<uint8_t> &data,
                                   const std::vector<unsigned> &vibration, unsigned value) {
  // Sent, so that the caller's data has been read when the call returns.
  SendToWorker<bool>(kMsgSetSoundFromMemory, false, [&] {
    // An empty vector is passed as a null pointer, because data() of an empty vector may be
    // non-null.
    return sound_mgr_ && sound_mgr_->SetSoundData(event, data.empty() ? nullptr : data.data(),
                                                  data.size(), vibration, value);
  });
}

void Voip2Impl::SetUserSoundOption(const std::string &peer_id, bool muted) {
  PostToWorker(kMsgSetUserSoundOption, [=] {
    if (sound_mgr_)
      sound_mgr_->SetRingMutedForPeer(peer_id, muted);
  });
}

void Voip2Impl::EnableSounds(bool mute_all) {
  PostToWorker(kMsgEnableSounds, [=] {
    if (sound_mgr_)
      sound_mgr_->SetRingMutedForAll(mute_all);
  });
}

void Voip2Impl::SetSoundMode(bool mode_one) {
  PostToWorker(kMsgSetSoundMode, [=] {
    if (sound_mgr_)
      sound_mgr_->SetSoundMode(mode_one);
  });
}

// The message bytes and the sender are copied into the posted task, so the caller may release its
// own at once.
void Voip2Impl::ReadVoipMsg(VoipIncomingMsg kind, const std::vector<uint8_t> &data,
                            const std::string &sender) {
  PostToWorker(kMsgReadVoipMsg, [=] {
    if (calls_)
      calls_->ReadVoipMsg(kind, data, sender);
  });
}

void Voip2Impl::ReadVoipBlob(const std::vector<uint8_t> &data, const std::string & /*text*/) {
  PostToWorker(kMsgReadVoipBlob, [=] {
    if (calls_)
      calls_->ReadVoipBlob(data);
  });
}

// message_index is the number the host received with the message in SendVoipMsg; the queue uses it
// to match the result to what it is waiting for.
void Voip2Impl::SetMessageResult(unsigned message_index, bool delivered) {
  PostToWorker(kMsgSetMessageResult, [=] {
    if (im_msg_queue_)
      im_msg_queue_->OnDeliveryResult(message_index, delivered);
  });
}

void Voip2Impl::EnableOutgoingAudio(bool on) {
  PostToWorker(kMsgEnableOutgoingAudio, [=] {
    // The copy is taken on the worker, not in the caller, so two operations posted close together
    // do not overwrite each other's flags.
    LocalMediaValues next = local_media_.values();
    next.audio_on = on;
    SetLocalMediaFlags(next);
  });
}

void Voip2Impl::EnableOutgoingVideo(bool on) {
  PostToWorker(kMsgEnableOutgoingVideo, [=] {
    // Compared before SetLocalMediaFlags, which replaces the old value.
    const bool changed = on != local_media_.values().video_on;
    // The time is taken when video goes from off to on. Enabling it again while it is on keeps the
    // first time, so the auto-stop period is not restarted.
    if (on && changed)
      video_enabled_time_ = talk_base::Time();
    LocalMediaValues next = local_media_.values();
    next.video_on = on;
    SetLocalMediaFlags(next);
    if (changed)
      UpdateVideoCapture();
  });
}

void Voip2Impl::CallStart(const std::string &peer_id) {
  PostToWorker(kMsgCallStart, [=] {
    if (calls_)
      calls_->StartCall(peer_id);
  });
}

void Voip2Impl::CallAccept(const std::string &peer_id) {
  PostToWorker(kMsgCallAccept, [=] {
    if (calls_)
      calls_->Accept(peer_id);
  });
}

void Voip2Impl::CallDecline(const std::string &peer_id, bool busy, bool from_host) {
  PostToWorker(kMsgCallDecline, [=] {
    if (calls_)
      calls_->Decline(peer_id, busy, from_host);
  });
}

void Voip2Impl::CallStopAll() {
  PostToWorker(kMsgCallStopAll, [=] {
    if (calls_)
      calls_->StopAll();
  });
}

void Voip2Impl::SetVideoCaptureSize(unsigned width, unsigned height) {
  PostToWorker(kMsgSetVideoCaptureSize, [=] {
    if (camera_mgr_)
      camera_mgr_->SetCaptureSize(width, height);
  });
}

void Voip2Impl::SetVideoSendSize(unsigned width, unsigned height) {
  PostToWorker(kMsgSetVideoSendSize, [=] {
    if (camera_mgr_)
      camera_mgr_->SetSendSize(width, height);
  });
}

void Voip2Impl::EnableVideoOption(bool on) {
  PostToWorker(kMsgEnableVideoOption, [=] {
    if (camera_mgr_)
      camera_mgr_->EnableMaskOption(on);
  });
}

void Voip2Impl::SetVideoDeviceFlags(VideoDeviceFlashFlags flash, VideoDeviceTorchFlags torch,
                                    bool flag_a, bool flag_b) {
  PostToWorker(kMsgSetVideoDeviceFlags, [=] {
    // flag_b belongs to the camera and flag_a to the layout, in the reverse of their parameter
    // order.
    if (camera_mgr_)
      camera_mgr_->SetDeviceFlags(flash, torch, flag_b);
    if (layout_manager_)
      layout_manager_->SetAllWindowsOptionB(flag_a);
  });
}

std::vector<std::string> Voip2Impl::GetSessionPeers(const std::string &peer_id) {
  // Capturing by reference is possible here because the caller waits. The posted operations copy
  // their arguments instead.
  return SendToWorker<std::vector<std::string>>(kMsgGetSessionPeers, {}, [&] {
    return calls_ ? calls_->SessionPeers(peer_id) : std::vector<std::string>();
  });
}

void Voip2Impl::SendDtmf(const std::string &peer_id, int event_code, int value_a, int value_b) {
  PostToWorker(kMsgSendDtmf, [=] {
    if (calls_)
      calls_->SendDtmf(peer_id, event_code, value_a, value_b);
  });
}

// Without a controller the answer is an empty string, the same as when the worker cannot be
// reached.
std::string Voip2Impl::GetSAS(const std::string &peer_id) {
  return SendToWorker<std::string>(kMsgGetSas, std::string(),
                                   [&] { return calls_ ? calls_->Sas(peer_id) : std::string(); });
}

// Sent, not posted: the settings and the bitmaps they refer to are read on the worker while the
// caller waits, so the caller may free them afterwards.
void Voip2Impl::WindowAdd(void *window, const WindowSettings &settings) {
  SendToWorker<bool>(kMsgWindowAdd, false, [&] {
    if (layout_manager_)
      layout_manager_->AddWindow(
          window, *ConvertWindowSettings(settings, components().load_frame_from_bitmap));
    return true;
  });
}

// Waits for the layout manager to drop the window, so the caller does not destroy a window that is
// still in use.
void Voip2Impl::WindowRemove(void *window) {
  SendToWorker<bool>(kMsgWindowRemove, false, [&]() {
    if (layout_manager_)
      layout_manager_->RemoveWindow(window);
    return true;
  });
}

// The posted task holds a share of the picture and keeps it alive until the layout has taken the
// frame. A null picture becomes an empty frame.
void Voip2Impl::WindowSetPicture(void *window, std::shared_ptr<Picture> picture) {
  PostToWorker(kMsgWindowSetPicture, [=] {
    if (layout_manager_)
      layout_manager_->SetWindowImage(window, PictureFrame(picture.get()));
  });
}

void Voip2Impl::WindowSetAvatar(const std::string &peer_id, std::shared_ptr<Picture> picture,
                                AvatarType type, voip::WindowThemeType theme) {
  PostToWorker(kMsgWindowSetAvatar, [=] {
    if (layout_manager_)
      layout_manager_->SetAvatar(peer_id, PictureFrame(picture.get()), type, theme);
  });
}

void Voip2Impl::SetOrientation(voip::OrientationMode mode) {
  // The layout turns its peers before the camera turns its own picture.
  PostToWorker(kMsgSetOrientation, [=] {
    if (layout_manager_)
      layout_manager_->UpdateAllPeers(mode);
    if (camera_mgr_)
      camera_mgr_->SetOrientation(mode);
  });
}

void Voip2Impl::WindowSetPeerText(void *window, const std::string &text, bool flag) {
  PostToWorker(kMsgWindowSetPeerText, [=] {
    if (layout_manager_)
      layout_manager_->SetPeerWindowFlag2(window, text, flag);
  });
}

void Voip2Impl::WindowSetPeerCaption(void *window, const std::string &text, bool flag) {
  PostToWorker(kMsgWindowSetPeerCaption, [=] {
    if (layout_manager_)
      layout_manager_->SetPeerWindowFlag(window, text, flag);
  });
}

void Voip2Impl::WindowSetLayoutParams(void *window, bool flag, unsigned a, unsigned b, unsigned c,
                                      unsigned d, bool flag_a, bool flag_b) {
  PostToWorker(kMsgWindowSetLayoutParams, [=] {
    if (layout_manager_)
      layout_manager_->SetWindowRegion(window, flag, a, b, c, d, flag_a, flag_b);
  });
}

void Voip2Impl::SetButtonPosition(voip::ButtonType button, voip::ButtonPosition position, int x,
                                  int y) {
  PostToWorker(kMsgSetButtonPosition, [=] {
    if (layout_manager_)
      layout_manager_->SetButtonPosition(button, position, x, y);
  });
}

void Voip2Impl::ShowButton(voip::ButtonType button, bool show) {
  PostToWorker(kMsgShowButton, [=] {
    if (layout_manager_)
      layout_manager_->ShowButton(button, show);
  });
}

void Voip2Impl::WindowSetTheme(void *window, voip::WindowThemeType theme, bool flag) {
  PostToWorker(kMsgWindowSetTheme, [=] {
    if (layout_manager_)
      layout_manager_->SetWindowTheme(window, theme, flag);
  });
}

void Voip2Impl::WindowSetCaption(void *window, const std::string &caption) {
  PostToWorker(kMsgWindowSetCaption, [=] {
    if (layout_manager_)
      layout_manager_->SetWindowText(window, caption);
  });
}

void Voip2Impl::WindowSetEffect(void *window, int a, int b) {
  PostToWorker(kMsgWindowSetEffect, [=] {
    if (layout_manager_)
      layout_manager_->SetWindowEffect(window, a, b);
  });
}

void Voip2Impl::WindowSetEffectLevel(void *window, int a, int b, float level) {
  PostToWorker(kMsgWindowSetEffectLevel, [=] {
    if (layout_manager_)
      layout_manager_->SetWindowEffectLevel(window, a, b, level);
  });
}

void Voip2Impl::SetCameraOption1(const std::string &text) {
  PostToWorker(kMsgSetCameraOption1, [=] {
    if (camera_mgr_)
      camera_mgr_->SetMask(text);
  });
}

void Voip2Impl::SetCameraOption2(const std::string &text) {
  PostToWorker(kMsgSetCameraOption2, [=] {
    if (camera_mgr_)
      camera_mgr_->SetMaskText(text);
  });
}

// The voice engine gets the effect whether or not a masks session runs; the mask channel gets it
// as well while there is one.
void Voip2Impl::SetAudioEffect(int slot, voip::e_AudioEffect effect) {
  PostToWorker(kMsgSetAudioEffect, [=] {
    if (LumoChannel *mask = MaskChannel())
      mask->SetAudioEffect(slot, effect);
    if (voe_wrap_)
      voe_wrap_->SetAudioEffect(slot, effect);
  });
}

void Voip2Impl::SetAudioEffectLevel(float level) {
  PostToWorker(kMsgSetAudioEffectLevel, [=] {
    if (LumoChannel *mask = MaskChannel())
      mask->SetAudioEffectLevel(level);
    if (voe_wrap_)
      voe_wrap_->SetAudioEffectLevel(level);
  });
}

void Voip2Impl::SnapStart(const std::string &snap_id, bool thumbnail, voip::VoipSnapMode mode,
                          int duration_s) {
  // Posted without a result: the outcome reaches the host as a snap status.
  PostToWorker(kMsgSnapStart, [=] { masks_.StartSnap(snap_id, thumbnail, mode, duration_s); });
}

void Voip2Impl::SnapStop(const std::string &snap_id, bool cancel) {
  PostToWorker(kMsgSnapStop, [=] { masks_.StopSnap(snap_id, cancel); });
}

// Only the masks session's capture device has a flag to refresh.
void Voip2Impl::RefreshCameraState() {
  PostToWorker(kMsgRefreshCameraState, [=] {
    // mask_capture_flag_ follows the last mask properties and counts as set until the first ones
    // arrive.
    if (MaskChannel() && camera_mgr_)
      camera_mgr_->Refresh(mask_capture_flag_);
  });
}

} // namespace voip2
