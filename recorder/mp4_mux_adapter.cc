/*
 * Splits an access unit at its start codes and passes each non-empty unit through WriteUnit, which
 * unescapes it, lets table_ rewrite its ids, escapes the result again and gives it to the muxer.
 * The track index, the two waiting flags and the table carry over between access units until
 * Reset, so one adapter serves one mux at a time. A sequence set opens the track, a picture set
 * then lets slices through, and an IDR slice starts the samples.
 */
#include "recorder/mp4_mux_adapter.h"

#include <algorithm>
#include <vector>

#include "base/byte_order.h"
#include "video/h264/nal/h264_find_start_code.h"

namespace webrtc {
namespace {

enum NalType : int {
  kNalSlice = 1,
  kNalPartitionA = 2,
  kNalIdrSlice = 5,
  kNalSequenceSet = 7,
  kNalPictureSet = 8,
};

constexpr uint32_t kVideoTimescale = 90000;
constexpr uint32_t kTicksPerMs = kVideoTimescale / 1000;

} // namespace

MP4MuxAdapter::MP4MuxAdapter() { Reset(); }

void MP4MuxAdapter::Reset() {
  table_.Clear();
  video_track_ = -1;
  waiting_for_picture_set_ = true;
  waiting_for_idr_ = true;
  has_written_ = false;
}

bool MP4MuxAdapter::WriteAccessUnit(Mp4Mux *mux, const uint8_t *data, size_t length, uint32_t width,
                                    uint32_t height, uint32_t duration_ms) {
  // The start code search counts in int32_t, so a longer buffer is refused before any unit is
  // written.
  if (!mux || !data || length > static_cast<size_t>(INT32_MAX))
    return false;
  const uint8_t *end = data + length;
  const uint8_t *at = data;
  // Starts at -1 for each access unit, so its first sample unit never appends to the sample of the
  // access unit before.
  int previous_type = -1;
  while (at < end) {
    int32_t unit_length = 0;
    const uint8_t *unit = H264FindStartCode(at, static_cast<int32_t>(end - at), &unit_length);
    if (unit >= end)
      break;
    if (unit_length > 0 && !WriteUnit(mux, unit, static_cast<size_t>(unit_length), width, height,
                                      duration_ms, previous_type))
      return false;
    at = unit + unit_length;
  }
  has_written_ = true;
  return true;
}

bool MP4MuxAdapter::WriteUnit(Mp4Mux *mux, const uint8_t *unit, size_t length, uint32_t width,
                              uint32_t height, uint32_t duration_ms, int &previous_type) {
  const int type = unit[0] & 0x1F;
  const bool slice = type == kNalSlice || type == kNalPartitionA || type == kNalIdrSlice;
  if (type != kNalSequenceSet && video_track_ < 0)
    return false;
  if (slice && waiting_for_picture_set_)
    return true;
  // The file opens with an IDR picture: one that came before the first picture set was skipped
  // and cannot open it.
  if (type == kNalIdrSlice)
    waiting_for_idr_ = false;
  if (type != kNalSequenceSet && type != kNalPictureSet && waiting_for_idr_)
    return true;

  // Ids are variable-length codes, so a new id can shift the bits after it; escaping is undone
  // first and worked out afresh on the shifted bytes.
  const std::vector<uint8_t> rbsp = H264RemoveEmulationPrevention(unit, length);
  std::vector<uint8_t> rewritten;
  bool rewrite_ok = true;
  if (type == kNalSequenceSet)
    rewrite_ok = table_.RewriteSequenceSet(rbsp, rewritten);
  else if (type == kNalPictureSet)
    rewrite_ok = table_.RewritePictureSet(rbsp, rewritten);
  else if (slice)
    rewrite_ok = table_.RewriteSlice(rbsp, rewritten);
  else
    rewritten = rbsp;
  if (!rewrite_ok)
    return false;
  const std::vector<uint8_t> escaped = H264AddEmulationPrevention(rewritten);
  const uint32_t escaped_length = static_cast<uint32_t>(escaped.size());

  if (type == kNalSequenceSet) {
    if (video_track_ < 0) {
      const Mp4TrackDesc desc = {
          0x21, {'u', 'n', 'd', '\0'}, kMp4TrackVideo, kVideoTimescale, 0, width, height};
      const int32_t track = Mp4MuxAddTrack(mux, &desc);
      if (track < 0)
        return false;
      video_track_ = track;
      waiting_for_picture_set_ = true;
      waiting_for_idr_ = true;
    }
    return Mp4MuxAddSps(mux, video_track_, escaped.data(), escaped_length) == kMp4MuxOk;
  }
  if (type == kNalPictureSet) {
    if (Mp4MuxAddPps(mux, video_track_, escaped.data(), escaped_length) != kMp4MuxOk)
      return false;
    waiting_for_picture_set_ = false;
    return true;
  }

  // The length counts the escaped unit without itself: 12 bytes become a 16-byte sample starting
  // 00 00 00 0C.
  std::vector<uint8_t> sample(4 + escaped.size());
  StoreBigEndian32(sample.data(), escaped_length);
  std::copy(escaped.begin(), escaped.end(), sample.begin() + 4);
  // Append is tested first, so a second IDR slice joins the sync sample instead of starting
  // another.
  const int32_t kind = type == previous_type  ? kMp4SampleAppend
                       : type == kNalIdrSlice ? kMp4SampleStartSync
                                              : kMp4SampleStart;
  previous_type = type;
  return Mp4MuxPutSample(mux, video_track_, sample.data(), static_cast<uint32_t>(sample.size()),
                         duration_ms * kTicksPerMs, kind) == kMp4MuxOk;
}

} // namespace webrtc
