// Test doubles of the audio coding modules: a decoding module that plays back the samples a test
// hands it (through the real resampler) and a coding module whose payload is the frame's own
// samples.
#ifndef TESTING_FAKE_AUDIO_CODING_H_
#define TESTING_FAKE_AUDIO_CODING_H_

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/coding/audio_coding_module.h"
#include "audio/coding/audio_decoding_module.h"
#include "audio/processing/resampler.h"
#include "media/audio_frame.h"

namespace webrtc {
namespace test {

// Plays back the 16-bit samples handed to it (as a decoder of L16 would), 10 ms at a time,
// converted to the asked rate; silence marked passive when nothing is left. Keeps every received
// payload with its header and arrival time.
class FakeDecodingModule : public AudioDecodingModule {
public:
  // Appends to what is still pending. The rate applies to the whole queue, including samples
  // delivered earlier and not yet pulled, so let the queue drain before changing it. The lock lets
  // a test deliver while another thread pulls.
  void Deliver(const int16_t *samples, int count, int rate) {
    std::lock_guard<std::mutex> lock(mutex_);
    rate_ = rate;
    pending_.insert(pending_.end(), samples, samples + count);
  }
  // Takes one 10 ms block at the delivered rate, resamples it into the frame as mono and reports
  // the sample count the resampler produced.
  int32_t PullAudio10Ms(int frequency, AudioFrame &frame_out, uint32_t, int extra_delay_ms,
                        int *) override {
    AudioFrame *frame = &frame_out;
    std::lock_guard<std::mutex> lock(mutex_);
    last_option_a = extra_delay_ms;
    // A forced failure comes before any samples are taken, so the queue is intact for the next
    // pull; the option above is recorded all the same.
    if (fail)
      return -1;
    // 10 ms of samples at the delivered rate: 16000 / 100 = 160.
    const int block = rate_ / 100;
    std::vector<int16_t> samples(static_cast<size_t>(block), 0);
    // Only a full block counts as speech. With 100 samples pending and a block of 160, this pull
    // gives silence and the 100 stay queued until more arrive.
    const bool speech = pending_.size() >= samples.size();
    if (speech) {
      std::copy(pending_.begin(), pending_.begin() + block, samples.begin());
      pending_.erase(pending_.begin(), pending_.begin() + block);
    }
    // The frame is described before its samples are written; the length given here is the nominal
    // one, for example 48000 / 100 = 480, and is replaced by the real count below.
    frame->UpdateFrame(-1, 0, frequency / 100, frequency, 0,
                       speech ? AudioFrame::kVadActive : AudioFrame::kVadPassive, 1);
    // Lets a test force the voice activity whatever was pending; -1 keeps the value chosen above.
    if (vad_override >= 0)
      frame->vad_activity_ = vad_override;
    int out = 0;
    // Checked on each pull because either the delivered rate or the asked one may differ from the
    // last pull.
    resampler_.ResetIfNeeded(rate_, frequency, kResamplerSynchronous);
    resampler_.Push(samples.data(), block, frame->data_, AudioFrame::kMaxDataSizeSamples, out);
    frame->samples_per_channel_ = out;
    return 0;
  }
  int32_t IncomingPacket(const uint8_t *payload, int length, const WebRtcRTPHeader &header,
                         uint32_t arrival_ms) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // The payload is copied, so the record stays valid after the caller reuses its buffer.
    packets.push_back({std::vector<uint8_t>(payload, payload + length), header, arrival_ms});
    return 0;
  }
  void IncomingReport(const RtcpReceiveReport &) override { ++reports; }
  int32_t SetDecoderOption(int, int) override { return 0; }
  void SetSending(bool sending) override {
    // Counts calls, so setting the same value twice adds two.
    ++sending_changes;
    this->sending = sending;
  }
  int32_t GetStatistics(JitterAndLostStatistics &jitter, AudioConcealmeantStatistics &) override {
    // The only statistic filled in; the other fields of both structures stay as the caller passed
    // them.
    jitter.mean_spread_ms = 40;
    return 0;
  }
  JitterBufferStatistics GetJitterBufferStatistics() override { return jitter_buffer; }
  void SetPlayoutState(bool playing) override { this->playing = playing; }

  struct Packet {
    std::vector<uint8_t> payload;
    WebRtcRTPHeader header;
    uint32_t arrival_ms;
  };
  std::vector<Packet> packets;
  bool fail = false, sending = false, playing = true;
  JitterBufferStatistics jitter_buffer;
  // `last_option_a` holds the `extra_delay_ms` of the latest pull, failed pulls included.
  int vad_override = -1, reports = 0, sending_changes = 0, last_option_a = 0;

private:
  std::mutex mutex_;
  int rate_ = 16000;
  std::vector<int16_t> pending_;
  Resampler resampler_;
};

// An encoder whose payload is the frame's own samples (L16, network byte order as RFC 3551
// gives it), one frame a packet. The codec table is the real one.
class FakeCodingModule : public AudioCodingModule {
public:
  // Builds a codec entry from its six values, in the order payload type, name, frequency, packet
  // size, channels, rate. At most `sizeof(plname) - 1` characters of the name are copied.
  static CodecDescription Row(int pt, const char *name, int freq, int size, int channels,
                              int rate) {
    CodecDescription codec;
    codec.pltype = pt;
    std::strncpy(codec.plname, name, sizeof(codec.plname) - 1);
    codec.plfreq = freq;
    codec.pacsize = size;
    codec.channels = channels;
    codec.rate = rate;
    return codec;
  }
  int32_t ResetSender() override {
    ++resets;
    return 0;
  }
  int32_t SetREDPayloadType(uint8_t payload_type) override {
    red_payload_type = payload_type;
    return 0;
  }
  int32_t SetSendCodec(const CodecDescription &codec) override {
    // A refusal leaves the codec set before, and so the send rate, in force.
    if (refuse_codec)
      return -1;
    send_codec = codec;
    has_codec = true;
    return 0;
  }
  // -1 until a codec has been accepted.
  int32_t SendSampleRate() const override { return has_codec ? send_codec.plfreq : -1; }
  int32_t EncodeAudioBlock(const AudioFrame &frame, uint32_t timestamp,
                           EncodedAudioFrame &encoded) override {
    if (fail_encode)
      return -1;
    // Two bytes a sample over all channels: 160 samples of mono give 320 bytes, of stereo 640.
    // Interleaved samples keep their order.
    const size_t bytes = sizeof(int16_t) * frame.samples_per_channel_ * frame.num_channels_;
    encoded.frame_type = kAudioFrameSpeech;
    encoded.payload_type = send_codec.pltype;
    encoded.timestamp = timestamp;
    encoded.payload.resize(bytes);
    encoded.payload_length = static_cast<uint16_t>(bytes);
    for (size_t i = 0; i < bytes / 2; ++i) {
      // Going through the unsigned type makes the shift work on the plain bit pattern: -2 becomes
      // 0xFFFE and is written as FF, then FE.
      const auto sample = static_cast<uint16_t>(frame.data_[i]);
      encoded.payload[2 * i] = static_cast<uint8_t>(sample >> 8);
      encoded.payload[2 * i + 1] = static_cast<uint8_t>(sample);
    }
    ++encoded_frames;
    return static_cast<int32_t>(bytes);
  }
  int32_t SetRedundancy(bool enable, uint32_t) override {
    last_redundancy = enable;
    ++redundancy_calls;
    return 0;
  }
  int32_t OnLossReport(uint32_t fraction_lost, uint32_t, uint32_t) override {
    // Only the first figure of the report is kept; the other two are ignored.
    last_loss_report = static_cast<int>(fraction_lost);
    return 0;
  }
  int32_t SetLowRateMode(bool on, uint32_t) override {
    low_rate_mode = on;
    return 0;
  }
  int32_t SetLossDrivenMode(bool on) override {
    loss_driven_mode = on;
    return 0;
  }

  CodecDescription send_codec;
  bool has_codec = false, refuse_codec = false, fail_encode = false, low_rate_mode = false;
  bool last_redundancy = false, loss_driven_mode = false;
  // `red_payload_type` stays at -1 until one is set. `encoded_frames` counts successful encodes
  // only, while `redundancy_calls` counts enabling and disabling alike.
  int resets = 0, red_payload_type = -1, encoded_frames = 0, redundancy_calls = 0;
  int last_loss_report = 0;
};

} // namespace test
} // namespace webrtc

#endif // TESTING_FAKE_AUDIO_CODING_H_
