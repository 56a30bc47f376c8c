// Turns Annex-B H.264 access units into samples of an MP4 video track: parameter sets go to the
// track's decoder configuration with ids renumbered by H264ParamSetTable, slices become samples
// with 4-byte lengths, and consecutive units of one type in an access unit form one sample.
// Nothing is written before the first picture parameter set and IDR picture. One thread.
#ifndef RECORDER_MP4_MUX_ADAPTER_H_
#define RECORDER_MP4_MUX_ADAPTER_H_

#include <cstddef>
#include <cstdint>

#include "recorder/h264_param_set_table.h"
#include "recorder/mp4_mux.h"

namespace webrtc {

class MP4MuxAdapter {
public:
  MP4MuxAdapter();

  // False when a unit comes before the first sequence parameter set, cannot be rewritten, or
  // the muxer refuses it; the caller goes on with the next access unit.
  bool WriteAccessUnit(Mp4Mux *mux, const uint8_t *data, size_t length, uint32_t width,
                       uint32_t height, uint32_t duration_ms);
  bool HasWritten() const { return has_written_; }
  void Reset();

private:
  bool WriteUnit(Mp4Mux *mux, const uint8_t *unit, size_t length, uint32_t width, uint32_t height,
                 uint32_t duration_ms, int &previous_type);

  H264ParamSetTable table_;
  int32_t video_track_ = -1;
  bool waiting_for_picture_set_ = true;
  bool waiting_for_idr_ = true;
  bool has_written_ = false;
};

} // namespace webrtc

#endif // RECORDER_MP4_MUX_ADAPTER_H_
