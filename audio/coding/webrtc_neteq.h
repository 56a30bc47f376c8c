// The jitter buffer of one voice channel's receive side: it files received payloads (splitting
// redundant ones) in the jitter-buffer core, decodes the packet the core chooses with a decoder
// made on first use of its payload type (through the codec wrappers), and passes the samples
// through the time-stretcher, which plays them at normal speed, faster, slower, or conceals what is
// missing. All times are the caller's milliseconds. Not locked: the decoding module serialises its
// callers.
#ifndef AUDIO_CODING_WEBRTC_NETEQ_H_
#define AUDIO_CODING_WEBRTC_NETEQ_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "audio/coding/acm_decoder_def.h"
#include "audio/coding/acm_generic_codec.h"
#include "audio/coding/codec_description.h"
#include "audio/coding/concealment_statistics.h"
#include "audio/coding/neteq/neteq_core.h"
#include "audio/coding/neteq/time_stretcher.h"
#include "media/arrival_jitter_stats.h"
#include "media/receive_statistics.h"
#include "media/rtp_header.h"
#include "media/rtp_timestamp_unwrapper.h"

namespace webrtc {

// Makes the codec wrapper of a description (MakeCodecWrapper unless a test says otherwise).
using CodecWrapperMaker =
    std::function<std::unique_ptr<ACMGenericCodec>(const CodecDescription &codec, int owner_id)>;

class WebRtcNetEQ {
public:
  static constexpr int kStoreBytes = 131072;
  static constexpr int kOutputSamples = 8000;
  static constexpr int kJitterWindow = 64;
  // 10 ms at the highest output rate.
  static constexpr int kMaxSamplesPer10Ms = 480;

  explicit WebRtcNetEQ(CodecWrapperMaker make_wrapper = nullptr);
  virtual ~WebRtcNetEQ();
  WebRtcNetEQ(const WebRtcNetEQ &) = delete;
  WebRtcNetEQ &operator=(const WebRtcNetEQ &) = delete;

  // 0 once the payload's blocks are handed to the core (whatever it did with them); -1 for an
  // empty or over-long payload or a malformed redundant one.
  int InsertPayload(const WebRtcRTPHeader &header, const uint8_t *payload, int length,
                    uint32_t arrival_ms);
  // 10 ms at the current decoder's rate into `samples` (room for 480), their number in *count.
  // The buffer holds at least `extra_delay_ms` (what video asks for lip sync) and never less than
  // its own floor; *delay_ms receives its smoothed delay, all of it.
  int GetAudio10Ms(int16_t *samples, int *count, uint32_t now_ms, int extra_delay_ms,
                   int *delay_ms);
  void GetStatistics(JitterAndLostStatistics &jitter,
                     AudioConcealmeantStatistics &concealment) const;
  JitterBufferStatistics GetJitterBufferStatistics() const { return jitter_buffer_; }

  // Payloads dropped at decoding: no decoder could be made, an unusable length, or more
  // samples than the output buffer has room for.
  uint32_t dropped_payloads() const { return dropped_payloads_; }

private:
  struct DecoderEntry {
    int payload_type = 0;
    CodecDescription codec;
    int rtp_clock_hz = 0;
    int output_rate_hz = 0;
    int frame_split_bytes = 0; // 0 whole payload, -1 decided by the payload's length
    int codec_row = 0;
    std::unique_ptr<ACMGenericCodec> wrapper; // null until the first packet is decoded
    ACMDecoderDef def;
  };
  struct CoreDeleter {
    void operator()(NetEqCore *core) const { NetEqCore_Free(core); }
  };

  void RegisterCodecTable();
  bool MakeCurrent(DecoderEntry &entry, uint32_t ssrc);
  // Decodes a chosen packet behind the held samples; the samples written, or -1 when the
  // packet was dropped.
  int Decode(const NetEqPacket &packet);
  // Conceals 10 ms: through the decoder's own concealment when it has one and `use_decoder`
  // (those samples are returned for stretching), else by expanding (appended directly, 0).
  int Conceal(int rate_hz, int frame_samples, bool use_decoder);
  void Stretch(int decoded, int rate_hz);
  // The jitter buffer's figures after a pull.
  void CountPull();

  const CodecWrapperMaker make_wrapper_;
  std::unique_ptr<NetEqCore, CoreDeleter> core_;
  int16_t output_[kOutputSamples] = {};
  int32_t held_samples_ = 0;
  TimeStretchState stretch_ = {};
  uint32_t normal_samples_ = 0;
  uint32_t accelerated_input_samples_ = 0;
  uint32_t accelerated_output_samples_ = 0;
  uint32_t slowed_input_samples_ = 0;
  uint32_t slowed_output_samples_ = 0;
  uint32_t concealed_samples_ = 0;
  JitterBufferStatistics jitter_buffer_; // as the last pull left it
  uint32_t decoder_ssrc_ = 0;
  uint32_t jitter_ssrc_ = 0;
  RtpTimestampUnwrapper jitter_timestamps_;
  ArrivalJitterStats jitter_stats_;
  std::map<int32_t, DecoderEntry> payloads_;
  DecoderEntry *current_ = nullptr;
  uint32_t dropped_payloads_ = 0;
};

// Bytes per decode call for a payload of `length` bytes: `split` when positive, the whole payload
// for 0, and for -1 the iLBC frame size the length is a multiple of; -1 for an unusable length.
int FrameSplitBytes(int split, int length);

} // namespace webrtc

#endif // AUDIO_CODING_WEBRTC_NETEQ_H_
