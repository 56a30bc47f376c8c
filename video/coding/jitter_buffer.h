// Collects one received video stream's RTP packets into frames, orders them by timestamp,
// hands out the frames that can be decoded next, keeps the NACK list and says when only a key
// frame can help. Runs on the channel's packet thread; only ReleaseFrame and ReturnFrames may be
// called from the decoder thread.
#ifndef VIDEO_CODING_JITTER_BUFFER_H_
#define VIDEO_CODING_JITTER_BUFFER_H_

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "base/critical_section_wrapper.h"
#include "base/thread_checker.h"
#include "media/arrival_jitter_stats.h"
#include "media/receive_statistics.h"
#include "media/rtp_header.h"
#include "video/coding/frame_buffer.h"
#include "video/coding/resend_requests.h"

namespace webrtc {

class VCMJitterBuffer {
public:
  static constexpr int kStartFrames = 6;
  static constexpr int kMaxFrames = 100;
  static constexpr int kMaxNackList = 450;

  explicit VCMJitterBuffer(int32_t channel_id);
  virtual ~VCMJitterBuffer();
  VCMJitterBuffer(const VCMJitterBuffer &) = delete;
  VCMJitterBuffer &operator=(const VCMJitterBuffer &) = delete;

  // `nack_list` has room for kMaxNackList numbers; frames that became decodable are appended
  // to `complete_frames` in the decoding state and belong to the buffer until given back.
  void InsertPacket(const uint8_t *payload, size_t size, const WebRtcRTPHeader &header,
                    int64_t now_ms, bool *key_frame_wanted, uint16_t *nack_list,
                    int32_t *nack_count, std::vector<VCMFrameBuffer *> *complete_frames);
  // Any thread: the frames are freed on the next InsertPacket.
  void ReleaseFrame(VCMFrameBuffer *frame);
  void ReturnFrames(const std::vector<VCMFrameBuffer *> &frames);
  void Flush(int64_t now_ms);
  bool RecycleFramesUntilKeyFrame();
  bool HasFrameInState();
  bool IsContinuous() const;
  int32_t LastDecodedSequenceNumber() const { return last_decoded_sequence_number_; }
  int32_t channel_id() const { return channel_id_; }
  int32_t old_packets_dropped() const { return old_packets_dropped_; }
  int64_t waiting_since_ms() const { return waiting_since_ms_; }
  int32_t frames_allocated() const { return frames_allocated_; }
  void GetStatistics(JitterAndLostStatistics *statistics) const;

private:
  enum class Outcome { kInserted, kDropped, kFlush };

  Outcome InsertInto(const VideoPacket &packet, int64_t now_ms);
  VCMFrameBuffer *FindFrame(uint32_t timestamp) const;
  VCMFrameBuffer *TakeEmptyFrame();
  bool IsOld(uint32_t timestamp) const;
  bool Decoded() const { return last_decoded_timestamp_ != -1; }
  bool IsStartFrame(const VCMFrameBuffer &frame) const;
  void FreeReturnedFrames();
  void ResetForNewStream(int64_t now_ms);
  void ReleaseAllFrames();
  void InsertFrameIntoList(VCMFrameBuffer *frame);
  void DropFramesNotLaterThan(uint32_t timestamp);
  void DropFramesBefore(VCMFrameBuffer *frame);
  VCMFrameBuffer *RecycleUntilUsable(int32_t states);
  bool RecycleUntilKey(bool flush);
  VCMFrameBuffer *TakeDecodableFrame(int64_t now_ms);
  VCMFrameBuffer *NextDecodableFrame(int64_t now_ms) const;
  bool PictureIdFollows(int32_t picture_id, int step) const;
  void TakeFrame(VCMFrameBuffer *frame);
  int32_t MissingCount() const;
  int32_t BuildNackList(uint16_t *nack_list);
  bool KeyFrameWanted() const;
  void SetLastDecodedBefore(const VCMFrameBuffer &frame);

  int32_t channel_id_;
  int32_t frames_allocated_ = 0;
  std::unique_ptr<VCMFrameBuffer> frames_[kMaxFrames];
  std::list<VCMFrameBuffer *> frame_list_;
  int32_t last_decoded_sequence_number_ = -1;
  int64_t last_decoded_timestamp_ = -1;
  bool last_decoded_layer_frame_ = false;
  int32_t last_decoded_picture_id_ = -1;
  int32_t last_decoded_key_layer_index_ = -1;
  int32_t newest_layer_index_ = -1;
  int32_t old_packet_run_ = 0;
  int32_t old_packets_dropped_ = 0;
  bool waiting_for_start_ = true;
  int64_t waiting_since_ms_ = 0;
  int64_t last_missing_flush_ms_ = -1;
  ArrivalJitterStats jitter_stats_;
  ResendRequests resend_requests_;
  int32_t payload_type_ = -1;
  int32_t last_nack_ms_ = 0;
  std::unique_ptr<CriticalSectionWrapper> lock_;
  std::vector<VCMFrameBuffer *> returned_;
  talk_base::ThreadChecker packet_thread_{"VCMJitterBuffer"};
};

} // namespace webrtc

#endif // VIDEO_CODING_JITTER_BUFFER_H_
