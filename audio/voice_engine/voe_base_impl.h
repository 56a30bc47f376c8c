// The base sub-interface, and the engine's end of the audio device: every captured block goes to
// the transmit mixer and every block to play comes from the output mixer. The audio callbacks
// run on the device's recording and playout threads and take no lock of their own.
#ifndef AUDIO_VOICE_ENGINE_VOE_BASE_IMPL_H_
#define AUDIO_VOICE_ENGINE_VOE_BASE_IMPL_H_

#include <memory>

#include "audio/device/audio_device_observer.h"
#include "audio/device/audio_transport.h"
#include "audio/voice_engine/shared_data.h"
#include "audio/voice_engine/voe_base.h"
#include "base/voe_ref_count.h"
#include "media/audio_frame.h"

namespace webrtc {

class VoEBaseImpl : public VoEBase, public AudioTransport, public AudioDeviceObserver {
public:
  explicit VoEBaseImpl(voe::SharedData &shared);
  // Terminates the engine: stops and destroys the device module, takes the processing module
  // away from the mixers.
  ~VoEBaseImpl() override;

  voe::RefCount &References() { return references_; }

  int Release() override;
  int RegisterVoiceEngineObserver(VoiceEngineObserver &observer) override;
  int DeRegisterVoiceEngineObserver() override;
  int Init(bool no_audio_device) override;
  int MaxChannels() override { return voe::ChannelManager::kMaxNumChannels; }
  int CreateChannel(VoiceChannelObserver *observer) override;
  int DeleteChannel(int channel) override;
  int StartPlayoutFileRecording(const char *file_name) override;
  int StopPlayoutFileRecording() override;
  int StartProcessingDebugRecording(const char *file_name) override;
  int StopProcessingDebugRecording() override;
  int StartSend(int channel) override;
  int StopSend(int channel) override;
  int LastError() override { return shared_.statistics.LastError(); }
  int EnableChannelPlayout(int channel, bool enable) override;
  int SetMicrophoneInputFile(const char *file_name) override;
  int EnableRxFixedAgc(int channel, bool enable) override;
  int EnableRxHighPassFilter(int channel, bool enable) override;
  int GetChannelDecodingStatistics(int channel, DecodingStatistics &current,
                                   DecodingStatistics &timing) override;
  int GetChannelJitterBufferStatistics(int channel, JitterBufferStatistics &statistics) override;
  int SetChannelRtpOption(int channel, int value) override;

  int32_t RecordedDataIsAvailable(const void *samples, uint32_t samples_per_channel,
                                  uint8_t bytes_per_sample, uint8_t channels,
                                  uint32_t samples_per_sec, uint32_t total_delay_ms,
                                  int32_t clock_drift, uint32_t current_mic_level,
                                  uint32_t &new_mic_level) override;
  int32_t NeedMorePlayData(uint32_t samples_per_channel, uint8_t bytes_per_sample, uint8_t channels,
                           uint32_t samples_per_sec, void *samples, uint32_t &samples_out) override;

  void OnVolumeChanged(int device_kind, float volume) override;
  void OnMuteChanged(int device_kind, bool muted) override;
  void OnStatisticsEvent(int value) override;
  void OnDeviceStatus(int code) override;
  void OnDevicePath(int code) override;

private:
  int InitDevices(int &capture_channels);
  int InitProcessing(int capture_channels);
  void StopSendIfIdle();
  void Terminate();

  voe::SharedData &shared_;
  voe::RefCount references_;
  VoiceEngineObserver *observer_ = nullptr;
  const std::unique_ptr<CriticalSectionWrapper> observer_lock_;
  bool observer_enabled_ = false;
  uint32_t previous_engine_mic_level_ = 0;
  uint32_t previous_device_mic_level_ = 0;
  AudioFrame playout_frame_;
};

} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_VOE_BASE_IMPL_H_
