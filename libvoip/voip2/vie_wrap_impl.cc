#include "libvoip/voip2/vie_wrap_impl.h"

namespace voip {

ViEWrapImpl::ViEWrapImpl(const ViEInterfaces &interfaces) : engine_(interfaces) {}

ViEWrapImpl::~ViEWrapImpl() {
  engine_.base->Release();
  engine_.capture->Release();
  engine_.rtp->Release();
  engine_.codec->Release();
}

bool ViEWrapImpl::Init(webrtc::ViEMaskObserver *mask_observer) {
  return engine_.base->Init(mask_observer) == 0;
}

int ViEWrapImpl::SetVoiceEngine(webrtc::VoiceEngine *voice_engine) {
  return engine_.base->SetVoiceEngine(voice_engine);
}

int ViEWrapImpl::NumberOfCodecs() { return engine_.codec->NumberOfCodecs(); }

int ViEWrapImpl::GetCodec(int index, webrtc::VideoCodec *codec) {
  return engine_.codec->GetCodec(index, *codec);
}

int ViEWrapImpl::SetSendCodec(const webrtc::VideoCodec &codec, uint32_t fps) {
  return engine_.codec->SetSendCodec(codec, fps);
}

int ViEWrapImpl::CreateChannel() {
  int channel = -1;
  return engine_.base->CreateChannel(channel) == 0 ? channel : -1;
}

int ViEWrapImpl::DeleteChannel(int channel) { return engine_.base->DeleteChannel(channel); }

bool ViEWrapImpl::ConnectAudioChannel(int video_channel, int voice_channel) {
  return engine_.base->ConnectAudioChannel(video_channel, voice_channel) == 0;
}

bool ViEWrapImpl::StartSend(int channel) { return engine_.base->StartSend(channel) == 0; }

bool ViEWrapImpl::StopSend(int channel) { return engine_.base->StopSend(channel) == 0; }

bool ViEWrapImpl::StartReceive(int channel) { return engine_.base->StartReceive(channel) == 0; }

bool ViEWrapImpl::StopReceive(int channel) { return engine_.base->StopReceive(channel) == 0; }

void ViEWrapImpl::ReceivedRTCPPacket(int channel, const void *data, unsigned length) {
  engine_.rtp->ReceivedRTCPPacket(channel, data, length);
}

int ViEWrapImpl::SetRecordingCallback(webrtc::ViERecordingCallback *callback) {
  return engine_.capture->SetRecordingCallback(callback);
}

} // namespace voip
