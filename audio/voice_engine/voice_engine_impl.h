// The voice engine object: the shared state and one object per sub-interface, each with its own
// reference count. Created and deleted on the call engine's worker thread.
#ifndef AUDIO_VOICE_ENGINE_VOICE_ENGINE_IMPL_H_
#define AUDIO_VOICE_ENGINE_VOICE_ENGINE_IMPL_H_

#include "audio/voice_engine/shared_data.h"
#include "audio/voice_engine/voe_audio_processing_impl.h"
#include "audio/voice_engine/voe_base_impl.h"
#include "audio/voice_engine/voe_call_report_impl.h"
#include "audio/voice_engine/voe_codec_impl.h"
#include "audio/voice_engine/voe_dtmf_impl.h"
#include "audio/voice_engine/voe_external_media_impl.h"
#include "audio/voice_engine/voe_hardware_impl.h"
#include "audio/voice_engine/voe_rtp_rtcp_impl.h"
#include "audio/voice_engine/voe_video_sync_impl.h"
#include "audio/voice_engine/voe_volume_control_impl.h"
#include "audio/voice_engine/voice_engine.h"

namespace webrtc {

class VoiceEngineImpl : public VoiceEngine {
public:
  VoiceEngineImpl(talk_base::Thread *network, talk_base::Thread *worker,
                  voe::MediaModuleFactory &modules);
  ~VoiceEngineImpl() override = default;

  bool Valid() const { return shared_.Valid(); }
  voe::SharedData &shared() { return shared_; }
  // True while any sub-interface is still taken.
  bool Referenced();

  VoEBaseImpl &base() { return base_; }
  VoECodecImpl &codec() { return codec_; }
  VoEHardwareImpl &hardware() { return hardware_; }
  VoEVolumeControlImpl &volume() { return volume_; }
  VoEDtmfImpl &dtmf() { return dtmf_; }
  VoEExternalMediaImpl &external_media() { return external_media_; }
  VoERTP_RTCPImpl &rtp_rtcp() { return rtp_rtcp_; }
  VoEVideoSyncImpl &video_sync() { return video_sync_; }
  VoEAudioProcessingImpl &audio_processing() { return audio_processing_; }
  // The call report has no GetInterface: this takes it, counted, from the engine itself.
  VoECallReport *CallReport();

private:
  voe::SharedData shared_;
  VoEAudioProcessingImpl audio_processing_;
  VoECallReportImpl call_report_;
  VoECodecImpl codec_;
  VoEHardwareImpl hardware_;
  VoEVolumeControlImpl volume_;
  VoEDtmfImpl dtmf_;
  VoEExternalMediaImpl external_media_;
  VoERTP_RTCPImpl rtp_rtcp_;
  VoEVideoSyncImpl video_sync_;
  // Last: its termination runs first and stops the devices before anything else goes.
  VoEBaseImpl base_;
};

} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_VOICE_ENGINE_IMPL_H_
