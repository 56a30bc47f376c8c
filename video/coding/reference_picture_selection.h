// Chooses, frame by frame, which VP8/H.264 references the encoder predicts from and refreshes,
// so that a lost picture can be repaired from a reference the receiver acknowledged instead of a
// key frame. Used under the encoder driver's lock. Times are on the 90 kHz RTP clock.
#ifndef VIDEO_CODING_REFERENCE_PICTURE_SELECTION_H_
#define VIDEO_CODING_REFERENCE_PICTURE_SELECTION_H_

#include <cstdint>

namespace webrtc {

class ReferencePictureSelection {
public:
  virtual ~ReferencePictureSelection() = default;

  void Reset();
  void OnKeyFrame(uint32_t timestamp);
  void OnReferenceUpdate(uint32_t timestamp, bool golden_refreshed);
  void ReceivedAck(uint32_t timestamp);
  // True (a refresh is to be sent) unless the last one is less than five round trips old.
  bool ReceivedSLI(uint32_t now, int32_t rtt_ms);
  // The reference flags for the next frame.
  int32_t EncodeFlags(bool send_refresh, uint32_t now);

  bool golden_established() const { return golden_established_; }
  bool reference_acknowledged() const { return reference_acknowledged_; }

private:
  bool golden_established_ = false;
  bool ack_seen_ = false;
  bool reference_acknowledged_ = false;
  uint32_t reference_timestamp_ = 0;
  uint32_t last_refresh_time_ = 0;
};

} // namespace webrtc

#endif // VIDEO_CODING_REFERENCE_PICTURE_SELECTION_H_
