// The wave back-end: plays and records 48 kHz 16-bit audio in 10 ms blocks through the wave
// functions. One thread, "a.playrec", woken every 2 ms, tops up the playout queue (with a
// threshold that learns how much the device must hold to play without gaps) and collects the
// filled input blocks; two plain workers read and write the microphone level. The main lock
// guards the devices, headers, counters and flags and is released around every call into the
// device buffer; speaker and microphone controls go through the mixer manager.
#ifndef AUDIO_DEVICE_AUDIO_DEVICE_WINDOWS_WAVE_H_
#define AUDIO_DEVICE_AUDIO_DEVICE_WINDOWS_WAVE_H_

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "audio/device/audio_device_generic.h"
#include "audio/device/wave_mixer_manager.h"
#include "base/critical_section_wrapper.h"
#include "base/event_wrapper.h"
#include "base/thread_wrapper.h"
#include "platform/core_audio/kernel_event.h"
#include "platform/wave/wave_api.h"

namespace webrtc {

class AudioDeviceWindowsWave : public AudioDeviceGeneric {
public:
  static constexpr int kWaveAudioLayer = 1;
  static constexpr int kHeaders = 200;
  static constexpr int kFramesPerBlock = 480;
  static constexpr int kBlockBytes = kFramesPerBlock * 2 * 2;

  explicit AudioDeviceWindowsWave(int32_t id);
  ~AudioDeviceWindowsWave() override;

  int32_t ActiveAudioLayer(int *layer) const override;
  int32_t Init() override;
  int32_t Terminate() override;
  bool Initialized() const override;

  int16_t PlayoutDevices() override;
  int16_t RecordingDevices() override;
  int32_t PlayoutDeviceName(uint16_t index, char name[kAdmMaxDeviceNameSize],
                            char guid[kAdmMaxGuidSize]) override;
  int32_t RecordingDeviceName(uint16_t index, char name[kAdmMaxDeviceNameSize],
                              char guid[kAdmMaxGuidSize]) override;
  int32_t SetPlayoutDeviceKind(int kind) override;
  int32_t SetPlayoutDevice(uint16_t index) override;
  int32_t SetRecordingDeviceKind(int kind) override;
  int32_t SetRecordingDevice(uint16_t index) override;

  int32_t PlayoutIsAvailable(bool *available) override;
  int32_t InitPlayout() override;
  bool PlayoutIsInitialized() const override;
  int32_t RecordingIsAvailable(bool *available) override;
  int32_t InitRecording() override;
  bool RecordingIsInitialized() const override;

  int32_t StartPlayout() override;
  int32_t StopPlayout() override;
  bool Playing() const override;
  int32_t StartRecording() override;
  int32_t StopRecording() override;
  bool Recording() const override;

  int32_t SetAGC(bool enable) override;
  bool AGC() const override;
  int32_t SetWaveOutVolume(uint16_t left, uint16_t right) override;
  int32_t WaveOutVolume(uint16_t *left, uint16_t *right) const override;

  int32_t InitSpeaker() override;
  bool SpeakerIsInitialized() const override;
  int32_t InitMicrophone() override;
  bool MicrophoneIsInitialized() const override;

  int32_t SpeakerVolumeIsAvailable(bool *available) override;
  int32_t SetSpeakerVolume(uint32_t volume) override;
  int32_t SpeakerVolume(uint32_t *volume) const override;
  int32_t MaxSpeakerVolume(uint32_t *volume) const override;
  int32_t MinSpeakerVolume(uint32_t *volume) const override;
  int32_t SpeakerVolumeStepSize(uint16_t *step) const override;

  int32_t MicrophoneVolumeIsAvailable(bool *available) override;
  int32_t SetMicrophoneVolume(uint32_t volume) override;
  int32_t MicrophoneVolume(uint32_t *volume) const override;
  int32_t MaxMicrophoneVolume(uint32_t *volume) const override;
  int32_t MinMicrophoneVolume(uint32_t *volume) const override;
  int32_t MicrophoneVolumeStepSize(uint16_t *step) const override;

  int32_t SpeakerMuteIsAvailable(bool *available) override;
  int32_t SetSpeakerMute(bool enable) override;
  int32_t SpeakerMute(bool *enabled) const override;
  int32_t MicrophoneMuteIsAvailable(bool *available) override;
  int32_t SetMicrophoneMute(bool enable) override;
  int32_t MicrophoneMute(bool *enabled) const override;
  int32_t MicrophoneBoostIsAvailable(bool *available) override;
  int32_t SetMicrophoneBoost(bool enable) override;
  int32_t MicrophoneBoost(bool *enabled) const override;

  int32_t StereoPlayoutIsAvailable(bool *available) override;
  int32_t SetStereoPlayout(bool enable) override;
  int32_t StereoPlayout(bool *enabled) const override;
  int32_t StereoRecordingIsAvailable(bool *available) override;
  int32_t SetStereoRecording(bool enable) override;
  int32_t StereoRecording(bool *enabled) const override;

  int32_t SetPlayoutBuffer(int type, uint16_t size_ms) override;
  int32_t PlayoutBuffer(int *type, uint16_t *size_ms) const override;
  int32_t PlayoutDelay(uint16_t *delay_ms) const override;
  int32_t RecordingDelay(uint16_t *delay_ms) const override;
  int32_t CPULoad(uint16_t *load) const override;

  void AttachAudioBuffer(AudioDeviceBuffer *buffer) override;

private:
  static bool ThreadFunc(void *object);
  bool ThreadProcess();
  void PlayStep(uint32_t time);
  void TimerCheck(uint32_t time);
  int32_t PlayProc(int64_t *callback_time);
  void ClampThresholds();
  int32_t RecProc(int64_t *callback_time);
  int32_t Write(const int8_t *data, uint16_t frames);
  int32_t PrepareStartPlayout();
  int32_t PrepareStartRecording();
  int32_t GetPlayoutBufferDelay(uint32_t *written, uint32_t *played);
  int32_t GetRecordingBufferDelay(uint32_t *read, uint32_t *recorded);
  int32_t GetClockDrift(uint32_t played, uint32_t recorded);
  void MonitorRecordedBytes(uint32_t time);
  int32_t WaitForStart(bool *requested, EventWrapper *started, bool playout);
  // Opens the selected device of a direction in the stored format.
  int32_t OpenSelected(bool output, const WAVEFORMATEX &format);
  int32_t DeviceName(bool output, uint16_t index, char *name, char *guid);
  using MixerFlag = int32_t (WaveMixerManager::*)(bool *) const;
  int32_t QueryMixer(bool speaker, MixerFlag flag, bool *available);
  void LevelReader();
  // Reads the microphone level for the device buffer to hand over with the next block.
  void ReadMicLevel();
  void LevelWriter();
  // Signals the worker's shutdown and waits up to kLevelWorkerStopMs for it: 0, or -1 when it is
  // still running (it stays joinable).
  static int32_t StopLevelWorker(std::thread *worker, HANDLE shutdown, HANDLE exited);
  void RestartTimer();
  int64_t Counter() const;

  AudioDeviceBuffer *audio_buffer_ = nullptr;
  const std::unique_ptr<CriticalSectionWrapper> lock_;
  const std::unique_ptr<EventWrapper> time_event_;
  const std::unique_ptr<EventWrapper> recording_started_;
  const std::unique_ptr<EventWrapper> playout_started_;

  std::thread level_reader_;
  std::thread level_writer_;
  HANDLE reader_shutdown_;
  HANDLE writer_shutdown_;
  // Set by each level worker as it ends (manual reset), so that a stop can wait a bounded time.
  HANDLE reader_exited_;
  HANDLE writer_exited_;
  HANDLE set_mic_volume_;

  std::unique_ptr<ThreadWrapper> thread_;
  // "a.playrec" threads whose stop timed out: they still use this object, so destruction waits.
  std::vector<std::unique_ptr<ThreadWrapper>> unstopped_threads_;
  WaveMixerManager mixer_manager_;

  bool using_input_index_ = false;
  bool using_output_index_ = false;
  int input_kind_ = -2;
  int output_kind_ = -2;
  uint16_t input_index_ = 0;
  uint16_t output_index_ = 0;
  bool input_specified_ = false;
  bool output_specified_ = false;

  WAVEFORMATEX input_format_{};
  WAVEFORMATEX output_format_{};
  HWAVEIN input_ = nullptr;
  HWAVEOUT output_ = nullptr;

  WAVEHDR input_headers_[kHeaders];
  WAVEHDR output_headers_[kHeaders];
  int8_t input_buffers_[kHeaders][kBlockBytes];
  int8_t output_buffers_[kHeaders][kBlockBytes];

  uint8_t recording_channels_ = 1;
  uint8_t playout_channels_ = 2;
  uint16_t input_header_index_ = 0;
  uint16_t headers_out_ = 0;
  uint16_t put_back_delay_ = 0;

  int playout_buffer_type_ = 1;

  std::atomic<bool> initialized_{false};
  std::atomic<bool> recording_{false};
  std::atomic<bool> playing_{false};
  std::atomic<bool> recording_initialized_{false};
  std::atomic<bool> playout_initialized_{false};
  bool start_recording_ = false;
  bool start_playout_ = false;
  std::atomic<bool> agc_{false};

  uint32_t last_playout_time_ = 0;
  uint32_t last_recording_time_ = 0;
  uint32_t last_timer_check_ = 0;

  uint16_t output_header_index_ = 0;
  uint16_t check_interval_ = 10;
  uint16_t adaptive_threshold_ = 80;
  uint16_t fixed_threshold_ = 80;
  uint16_t minimum_threshold_ = 20;
  uint16_t maximum_minimum_threshold_ = 65;
  int32_t empty_buffers_ = 0;
  int32_t intro_ = 0;
  int32_t wait_counter_ = 0;

  uint32_t frames_written_ = 0;
  uint32_t last_written_reading_ = 0;
  uint32_t last_played_reading_ = 0;

  int32_t playout_delay_ = 0;
  int32_t recording_delay_ = 0;

  uint32_t drift_played_ = 0;
  uint32_t drift_recorded_ = 0;

  uint32_t frames_read_ = 0;
  uint32_t last_read_reading_ = 0;
  uint32_t last_device_frames_ = 0;

  int32_t drift_mean_ = 0;
  int32_t last_position_offset_ = 0;
  int32_t no_play_count_ = 0;
  uint32_t last_monitor_time_ = 0;
  uint32_t last_monitor_played_ = 0;

  uint32_t recorded_bytes_ = 0;
  uint32_t recorded_bytes_check_ = 0;
  int64_t counter_frequency_ = 0;
  int64_t render_time_ = 0;
  float cpu_load_ = 0.0f;

  int32_t wrap_count_ = 0;
  int32_t header_mode_ = 0;
  int16_t partial_buffers_ = 0;
  int32_t position_warnings_ = 0;
  int32_t write_errors_ = 0;
  int32_t timer_faults_ = 0;
  int32_t timer_restarts_ = 0;

  uint16_t pending_mic_level_ = 0;
  // The level the reader found, for the recording thread to pass on.
  uint32_t read_mic_level_ = 0;
  bool read_mic_level_pending_ = false;
  uint32_t min_mic_volume_ = 0;
  uint32_t max_mic_volume_ = 1;
};

} // namespace webrtc

#endif // AUDIO_DEVICE_AUDIO_DEVICE_WINDOWS_WAVE_H_
