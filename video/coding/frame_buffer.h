// One received video frame being assembled from its packets, then decoded, then given back to
// the jitter buffer that owns it. Used on the packet thread; the decoder thread reads it while
// the frame is in the decoding state.
#ifndef VIDEO_CODING_FRAME_BUFFER_H_
#define VIDEO_CODING_FRAME_BUFFER_H_

#include <cstdint>
#include <memory>

#include "video/coding/encoded_frame.h"
#include "video/coding/session_info.h"
#include "video/coding/video_packet.h"

namespace webrtc {

enum VCMFrameState : int32_t {
  kStateFree = 0,
  kStateEmpty = 1,
  kStateIncomplete = 2,
  kStateComplete = 4,
  kStateDecoding = 16,
};

class VCMFrameBuffer : public VCMEncodedFrame {
public:
  static constexpr size_t kMaxFrameBytes = 4000000;

  VCMFrameBuffer() = default;
  ~VCMFrameBuffer() override = default;
  VCMFrameBuffer(const VCMFrameBuffer &) = delete;
  VCMFrameBuffer &operator=(const VCMFrameBuffer &) = delete;

  // False when the frame refuses the packet (free, another timestamp, too large, a slot
  // outside the frame); true when it took it, found it a duplicate or no longer wants packets.
  bool InsertPacket(const VideoPacket &packet, bool *complete, bool *duplicate);
  void SetState(int32_t state);
  int32_t state() const { return state_; }
  int32_t codec() const { return codec_; }
  // The session's view: key, predicted or refresh frame.
  int32_t FrameType() const { return session_.frame_type(); }
  bool IsKeyFrame() const { return FrameType() == kVideoFrameKey; }
  bool IsRefreshFrame() const { return FrameType() == kVideoFrameGolden; }
  bool HasPackets() const { return session_.HasPackets(); }
  bool HaveFirstPacket() const;
  int32_t LowSequenceNumber() const;
  int32_t HighSequenceNumber() const;
  int32_t PictureId() const;
  int32_t LayerIndex() const;
  // Marks as held (-1) the candidates from this frame's first packet on that it has data for.
  void MarkHeldSequenceNumbers(int32_t *candidates, int count) const;
  const VCMSessionInfo &session() const { return session_; }

private:
  bool Grow(size_t needed);

  std::unique_ptr<uint8_t[]> data_; // `buffer` points here; `size` is its capacity
  int32_t state_ = kStateFree;
  VCMSessionInfo session_;
  int32_t codec_ = kVideoCodecUnknown;
};

} // namespace webrtc

#endif // VIDEO_CODING_FRAME_BUFFER_H_
