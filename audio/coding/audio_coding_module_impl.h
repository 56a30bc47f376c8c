// The sending side of audio coding: takes one 10 ms block at a time from the transmit mixer,
// converts its channels and rate to the send codec's, buffers it in the codec's wrapper and
// returns each encoded packet, with RFC 2198 redundancy of the previous packet on request; it
// adapts the "opus-uwb" bit rate to reported loss. All times are the caller's; every operation
// takes the module's lock, so the capture thread and the RTP feedback threads may call it.
#ifndef AUDIO_CODING_AUDIO_CODING_MODULE_IMPL_H_
#define AUDIO_CODING_AUDIO_CODING_MODULE_IMPL_H_

#include <cstdint>
#include <memory>

#include "audio/coding/acm_generic_codec.h"
#include "audio/coding/audio_codec_table.h"
#include "audio/coding/audio_coding_module.h"
#include "audio/processing/resampler.h"
#include "base/critical_section_wrapper.h"
#include "media/rtp_fragmentation_header.h"

namespace webrtc {

class AudioCodingModuleImpl : public AudioCodingModule {
public:
  static constexpr int kMaxPayloadBytes = 15360;
  static constexpr int kRedBufferBytes = 7680;
  static constexpr uint32_t kStartTimestamp = 0xD87F3F9F;

  AudioCodingModuleImpl();
  ~AudioCodingModuleImpl() override;

  int32_t ResetSender() override;
  int32_t SetREDPayloadType(uint8_t payload_type) override;
  int32_t SetSendCodec(const CodecDescription &codec) override;
  int32_t SendSampleRate() const override;
  int32_t EncodeAudioBlock(const AudioFrame &frame, uint32_t timestamp,
                           EncodedAudioFrame &encoded) override;
  int32_t SetRedundancy(bool enable, uint32_t now_ms) override;
  int32_t OnLossReport(uint32_t fraction_lost, uint32_t packet_spacing_ms,
                       uint32_t now_ms) override;
  int32_t SetLowRateMode(bool on, uint32_t now_ms) override;
  int32_t SetLossDrivenMode(bool on) override;

  // The "opus-uwb" target rate the loss adaptation last chose.
  int32_t target_rate() const { return target_rate_; }
  bool redundancy_enabled() const { return red_enabled_; }

private:
  int32_t Process(EncodedAudioFrame &encoded);
  void ResetRedState();
  bool UltraWidebandOpusCurrent() const;
  void SetTargetRate(int32_t rate);
  // Raises the target by one step when the last step is more than 5 s old.
  void RaiseTargetRate(uint32_t now_ms);
  void ToggleRedundancy(bool enable);
  void SetRedundancyLocked(bool enable, uint32_t now_ms);

  const std::unique_ptr<CriticalSectionWrapper> lock_;
  uint32_t last_output_timestamp_ = kStartTimestamp;
  uint32_t last_input_timestamp_ = kStartTimestamp;
  CodecDescription send_codec_;
  uint8_t red_payload_type_ = 255;
  std::unique_ptr<ACMGenericCodec> wrappers_[kAudioCodecRowCount];
  int current_row_ = -1;
  bool send_codec_registered_ = false;
  ACMResampler resampler_;
  // Working buffers of one block: after channel conversion, and after resampling.
  int16_t converted_[2 * 960] = {};
  int16_t resampled_[2 * 480] = {};

  bool restart_redundancy_ = true;
  bool red_enabled_ = false;
  uint8_t red_buffer_[kRedBufferBytes] = {};
  RTPFragmentationHeader fragmentation_;
  int32_t previous_length_ = 0;
  uint32_t previous_timestamp_ = 0;
  uint8_t last_payload_type_ = 255;

  uint32_t last_rate_step_ms_ = 0;
  int32_t target_rate_ = 32000;
  bool low_rate_mode_ = false;
  bool loss_driven_mode_ = false;
  uint32_t smoothed_loss_ = 0;
};

} // namespace webrtc

#endif // AUDIO_CODING_AUDIO_CODING_MODULE_IMPL_H_
