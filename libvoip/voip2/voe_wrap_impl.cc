#include "libvoip/voip2/voe_wrap_impl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/voice_engine/voice_engine_impl.h"
#include "libvoip/voip2/config.h"
#include "libvoip/voip2/media_packet_kind.h"
#include "libvoip/voip2/work_directory.h"

namespace voip {
namespace {

constexpr int kFileDeviceLayer = 6;
constexpr int kStereoRecording = 2;
constexpr int kTelephoneEventMs = 160;
constexpr int kTelephoneEventDb = 10;
constexpr int kEchoMode = 5;
constexpr int kGainMode = 3;
constexpr int kNoiseMode = 0;
constexpr int kNoForcedEchoMode = -1;
constexpr int kEngineRecordingKind = 1;
constexpr const char *kNamePrefix = "@name=";

bool IsKnown(AudioDeviceType type) {
  return type == kAudioDeviceRecording || type == kAudioDevicePlayback;
}

// The voice engine names recording 1; everything else is playback.
AudioDeviceType FromEngineKind(int kind) {
  return kind == kEngineRecordingKind ? kAudioDeviceRecording : kAudioDevicePlayback;
}

template <typename T> void ReleaseInterface(T *&interface) {
  if (interface)
    interface->Release();
  interface = nullptr;
}

const std::string &FirstNonEmpty(const std::string &preferred, const std::string &fallback) {
  return preferred.empty() ? fallback : preferred;
}

} // namespace

VoEInterfaces VoEInterfaces::Take(webrtc::VoiceEngine *engine) {
  VoEInterfaces taken;
  taken.base = webrtc::VoEBase::GetInterface(engine);
  taken.hardware = webrtc::VoEHardware::GetInterface(engine);
  taken.volume = webrtc::VoEVolumeControl::GetInterface(engine);
  taken.processing = webrtc::VoEAudioProcessing::GetInterface(engine);
  taken.rtp = webrtc::VoERTP_RTCP::GetInterface(engine);
  taken.dtmf = webrtc::VoEDtmf::GetInterface(engine);
  taken.external_media = webrtc::VoEExternalMedia::GetInterface(engine);
  taken.codec = webrtc::VoECodec::GetInterface(engine);
  // The call report has no GetInterface of its own; only the engine object hands it out.
  if (auto *impl = dynamic_cast<webrtc::VoiceEngineImpl *>(engine))
    taken.call_report = impl->CallReport();
  return taken;
}

bool VoEInterfaces::complete() const {
  return base && hardware && volume && processing && rtp && dtmf && external_media && codec &&
         call_report;
}

std::unique_ptr<VoEWrap> VoEWrapImpl::Create(webrtc::VoiceEngine *engine) {
  const VoEInterfaces interfaces = VoEInterfaces::Take(engine);
  if (!interfaces.complete()) {
    VoEWrapImpl released(interfaces);
    return nullptr;
  }
  return std::make_unique<VoEWrapImpl>(interfaces);
}

VoEWrapImpl::VoEWrapImpl(const VoEInterfaces &interfaces) : engine_(interfaces) {}

VoEWrapImpl::~VoEWrapImpl() {
  if (observer_registered_)
    engine_.base->DeRegisterVoiceEngineObserver();
  ReleaseInterface(engine_.base);
  ReleaseInterface(engine_.hardware);
  ReleaseInterface(engine_.volume);
  ReleaseInterface(engine_.processing);
  ReleaseInterface(engine_.rtp);
  ReleaseInterface(engine_.dtmf);
  ReleaseInterface(engine_.external_media);
  ReleaseInterface(engine_.codec);
  ReleaseInterface(engine_.call_report);
}

bool VoEWrapImpl::Init(bool no_device, const voip2::CreatePrms *create_prms) {
  const config::Config &settings = config::Config::Instance();
  const std::string speaker_file = FirstNonEmpty(
      create_prms ? create_prms->speaker_input_file : std::string(), settings.audio_spk_input_file);
  const std::string mic_file = FirstNonEmpty(
      create_prms ? create_prms->mic_input_file : std::string(), settings.audio_mic_input_file);
  const std::string apm_out_file = settings.audio_apm_out_file;

  no_device_ = no_device;
  if ((!speaker_file.empty() || !mic_file.empty()) &&
      engine_.hardware->SetAudioDeviceLayer(kFileDeviceLayer) != 0)
    return false;
  if (engine_.base->Init(no_device) != 0)
    return false;
  if (!mic_file.empty() && engine_.base->SetMicrophoneInputFile(mic_file.c_str()) == -1)
    return false;
  // The file device plays the speaker into this file.
  if (!speaker_file.empty() && engine_.base->StartPlayoutFileRecording(speaker_file.c_str()) == -1)
    return false;
  // A refused registration only loses the device events; the engine still works.
  observer_registered_ = engine_.base->RegisterVoiceEngineObserver(*this) == 0;
  if (no_device || apm_out_file.empty())
    return true;
  const std::string apm_path = voip2::GetWorkDirectory() + apm_out_file;
  return engine_.base->StartProcessingDebugRecording(apm_path.c_str()) != -1;
}

void VoEWrapImpl::SetDeviceObserver(IVoEDeviceObserver *observer) { device_observer_ = observer; }

bool VoEWrapImpl::GetDeviceCount(AudioDeviceType type, unsigned *count) {
  if (!IsKnown(type))
    return false;
  int engine_count = 0;
  const int result = type == kAudioDevicePlayback
                         ? engine_.hardware->PlayoutDeviceCount(engine_count)
                         : engine_.hardware->RecordingDeviceCount(engine_count);
  if (result != 0 || engine_count < 0)
    return false;
  *count = static_cast<unsigned>(engine_count);
  return true;
}

bool VoEWrapImpl::GetDeviceName(AudioDeviceType type, unsigned index, std::string *name,
                                std::string *id) {
  if (!IsKnown(type))
    return false;
  char name_buffer[webrtc::VoEHardware::kNameSize] = {};
  char id_buffer[webrtc::VoEHardware::kNameSize] = {};
  const int engine_index = static_cast<int>(index);
  const int result =
      type == kAudioDevicePlayback
          ? engine_.hardware->GetPlayoutDeviceName(engine_index, name_buffer, id_buffer)
          : engine_.hardware->GetRecordingDeviceName(engine_index, name_buffer, id_buffer);
  if (result != 0)
    return false;
  // The engine's buffers are not trusted to be terminated.
  name->assign(name_buffer, strnlen(name_buffer, sizeof(name_buffer)));
  id->assign(id_buffer, strnlen(id_buffer, sizeof(id_buffer)));
  if (id->empty())
    *id = kNamePrefix + *name;
  return true;
}

bool VoEWrapImpl::SetDevice(AudioDeviceType type, const std::string &id) {
  if (!IsKnown(type))
    return false;
  if (id.empty())
    return SetDeviceById(type, 0, id);
  unsigned count = 0;
  if (!GetDeviceCount(type, &count))
    return false;
  for (unsigned index = 0; index < count; ++index) {
    std::string name, device_id;
    if (GetDeviceName(type, index, &name, &device_id) && device_id == id)
      return SetDeviceById(type, index, device_id);
  }
  return false;
}

bool VoEWrapImpl::SetDeviceById(AudioDeviceType type, unsigned index, const std::string &id) {
  Selection *selection = SelectionOf(type);
  if (!selection)
    return false;
  const int engine_index = static_cast<int>(index);
  const int result = type == kAudioDevicePlayback
                         ? engine_.hardware->SetPlayoutDevice(engine_index)
                         : engine_.hardware->SetRecordingDevice(engine_index, kStereoRecording);
  selection->index = engine_index;
  selection->id = id;
  return result == 0;
}

int VoEWrapImpl::GetSelectedDevice(AudioDeviceType type, std::string *id) {
  Selection *selection = SelectionOf(type);
  if (!selection)
    return -1;
  *id = selection->id;
  return selection->index;
}

VoEWrapImpl::Selection *VoEWrapImpl::SelectionOf(AudioDeviceType type) {
  if (type == kAudioDevicePlayback)
    return &playout_;
  if (type == kAudioDeviceRecording)
    return &recording_;
  return nullptr;
}

bool VoEWrapImpl::SetDeviceMute(AudioDeviceType type, bool mute) {
  if (!IsKnown(type))
    return false;
  return (type == kAudioDevicePlayback ? engine_.volume->SetSpeakerMute(mute)
                                       : engine_.volume->SetMicrophoneMute(mute)) == 0;
}

bool VoEWrapImpl::GetDeviceMute(AudioDeviceType type, bool *mute) {
  if (!IsKnown(type))
    return false;
  return (type == kAudioDevicePlayback ? engine_.volume->GetSpeakerMute(*mute)
                                       : engine_.volume->GetMicrophoneMute(*mute)) == 0;
}

bool VoEWrapImpl::SetDeviceVolume(AudioDeviceType type, unsigned level) {
  if (!IsKnown(type))
    return false;
  return (type == kAudioDevicePlayback ? engine_.volume->SetSpeakerVolume(level)
                                       : engine_.volume->SetMicVolume(level)) == 0;
}

bool VoEWrapImpl::GetDeviceVolume(AudioDeviceType type, unsigned *level) {
  if (!IsKnown(type))
    return false;
  return (type == kAudioDevicePlayback ? engine_.volume->GetSpeakerVolume(*level)
                                       : engine_.volume->GetMicVolume(*level)) == 0;
}

void VoEWrapImpl::ApplyAudioProcessingDefaults() {
  if (no_device_)
    return;
  engine_.processing->SetEcStatus(true, kEchoMode);
  engine_.processing->_SetAgcStatus(true, kGainMode);
  engine_.processing->SetNsStatus(true, kNoiseMode);
  const int forced_mode = config::Config::Instance().audio_force_aec_mode;
  if (forced_mode != kNoForcedEchoMode)
    engine_.processing->SetEcStatus(forced_mode != 0, forced_mode);
}

bool VoEWrapImpl::StartPlayout() { return no_device_ || engine_.hardware->StartPlayout() == 0; }

int VoEWrapImpl::StopPlayout() { return engine_.hardware->stopPlayout(); }

bool VoEWrapImpl::StartRecording() { return no_device_ || engine_.hardware->StartRecording() == 0; }

int VoEWrapImpl::StopRecording() { return engine_.hardware->stopRecording(); }

bool VoEWrapImpl::SetAudioModeControl(int mode) {
  return engine_.hardware->SetAudioModeControl(mode) == 0;
}

void VoEWrapImpl::ReceivedRTCPPacket(int channel, const void *data, unsigned length) {
  engine_.rtp->ReceivedRTCPPacket(channel, data, length);
}

bool VoEWrapImpl::SendTelephoneEvent(int channel, int event) {
  return engine_.dtmf->SendTelephoneEvent(channel, event, kTelephoneEventMs, kTelephoneEventDb) ==
         0;
}

bool VoEWrapImpl::SetAudioEffect(int slot, voip::e_AudioEffect effect) {
  return engine_.processing->SetVoiceEffectParameter(slot, static_cast<int>(effect));
}

bool VoEWrapImpl::SetAudioEffectLevel(double level) {
  return engine_.processing->SetVoiceEffectGain(static_cast<float>(level));
}

bool VoEWrapImpl::RegisterExternalMediaProcessing(int channel, webrtc::ProcessingTypes type,
                                                  webrtc::VoEMediaProcess *processor) {
  return processor &&
         engine_.external_media->RegisterExternalMediaProcessing(channel, type, *processor) == 0;
}

bool VoEWrapImpl::DeRegisterExternalMediaProcessing(int channel, webrtc::ProcessingTypes type) {
  return engine_.external_media->DeRegisterExternalMediaProcessing(channel, type) == 0;
}

bool VoEWrapImpl::PlayDtmfTone(int tone, int duration_ms, int attenuation_db) {
  return engine_.dtmf->PlayDtmfTone(tone, duration_ms, attenuation_db) == 0;
}

bool VoEWrapImpl::SetLoudspeakerStatus(bool on) {
  return engine_.hardware->SetLoudspeakerStatus(on) == 0;
}

bool VoEWrapImpl::SetLoudspeakerStatus(int on) {
  return engine_.hardware->SetLoudspeakerStatus2(on != 0) == 0;
}

// The voice engine has no reading of the loudspeaker route.
bool VoEWrapImpl::GetLoudspeakerStatus(bool * /*on*/) { return false; }

int VoEWrapImpl::NumOfCodecs() { return engine_.codec->NumOfCodecs(); }

int VoEWrapImpl::GetCodec(int index, webrtc::VoiceCodec *codec) {
  return engine_.codec->GetCodec(index, *codec);
}

int VoEWrapImpl::SetSendCodec(const webrtc::VoiceCodec &codec, bool mbm) {
  return engine_.codec->SetSendCodec(codec, mbm);
}

void VoEWrapImpl::OnVolumeChanged(int device_kind, float level) {
  // The device reports a share of its range, 0..1; the observer takes the engine's 0..255.
  if (IVoEDeviceObserver *observer = device_observer_.load()) {
    const float clamped = std::min(1.0f, std::max(0.0f, level));
    observer->OnVolumeChanged(FromEngineKind(device_kind),
                              static_cast<unsigned>(std::lround(clamped * 255.0f)));
  }
}

void VoEWrapImpl::OnMuteChanged(int device_kind, bool muted) {
  if (IVoEDeviceObserver *observer = device_observer_.load())
    observer->OnMuteChanged(FromEngineKind(device_kind), muted);
}

void VoEWrapImpl::OnStatisticsEvent(int value) {
  if (IVoEDeviceObserver *observer = device_observer_.load())
    observer->OnDeviceEvent(value);
}

void VoEWrapImpl::OnDeviceStatus(int code) {
  if (IVoEDeviceObserver *observer = device_observer_.load())
    observer->OnDeviceError(code);
}

void VoEWrapImpl::OnDevicePath(int code) {
  if (IVoEDeviceObserver *observer = device_observer_.load())
    observer->OnAudioPath(code);
}

int VoEWrapImpl::CreateVoiceChannel(webrtc::VoiceChannelObserver *observer, bool audio_only) {
  const int channel = engine_.base->CreateChannel(observer);
  if (channel < 0)
    return -1;
  if (audio_only) {
    engine_.base->EnableRxHighPassFilter(channel, true);
    engine_.base->EnableRxFixedAgc(channel, true);
  }
  return channel;
}

void VoEWrapImpl::StartSend(int channel) { engine_.base->StartSend(channel); }

void VoEWrapImpl::StopSend(int channel) { engine_.base->StopSend(channel); }

void VoEWrapImpl::DeleteVoiceChannel(int channel) { engine_.base->DeleteChannel(channel); }

void VoEWrapImpl::SetVoiceRemoteValue(int channel, uint32_t value) {
  engine_.base->SetChannelRtpOption(channel, static_cast<int>(value));
}

void VoEWrapImpl::ReceivedVoicePacket(int channel, const unsigned char *data, unsigned size) {
  switch (ClassifyMediaPacket(data, size)) {
  case MediaPacketKind::kTooShort:
    ++dropped_packets_;
    return;
  case MediaPacketKind::kRtcp:
    ReceivedRTCPPacket(channel, data, size);
    return;
  case MediaPacketKind::kRtp:
    engine_.rtp->ReceivedRTPPacket(channel, data, size);
    return;
  }
}

void VoEWrapImpl::GetDecodingStatistics(int channel, webrtc::DecodingStatistics &current,
                                        webrtc::DecodingStatistics &timing) {
  if (engine_.base->GetChannelDecodingStatistics(channel, current, timing) != 0) {
    current = webrtc::DecodingStatistics();
    timing = webrtc::DecodingStatistics();
  }
}

void VoEWrapImpl::GetJitterBufferStatistics(int channel,
                                            webrtc::JitterBufferStatistics &statistics) {
  if (engine_.base->GetChannelJitterBufferStatistics(channel, statistics) != 0)
    statistics = webrtc::JitterBufferStatistics();
}

void VoEWrapImpl::GetEchoStatistics(webrtc::EchoStatistics &echo) {
  engine_.call_report->GetEchoMetricSummary(echo);
}

void VoEWrapImpl::GetLevelStatistics(webrtc::LevelStatistics &levels) {
  if (engine_.processing->GetLevelStatistics(levels) != 0)
    levels = webrtc::LevelStatistics();
}

} // namespace voip
