// The parameter-set ids of an H.264 stream as a recording stores them: every distinct sequence
// and picture parameter set gets the id of its place in this table, and slices are rewritten to
// point at the new picture set ids, so that one file's decoder configuration holds every set its
// samples use. Units are handled as RBSP (emulation prevention removed) with the header byte
// first. Used by one thread.
#ifndef RECORDER_H264_PARAM_SET_TABLE_H_
#define RECORDER_H264_PARAM_SET_TABLE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace webrtc {

// Removes the 3 of every 00 00 03 that is followed by a byte of 3 or less.
std::vector<uint8_t> H264RemoveEmulationPrevention(const uint8_t *unit, size_t length);
// Puts a 3 before every byte of 3 or less that follows two zero bytes.
std::vector<uint8_t> H264AddEmulationPrevention(const std::vector<uint8_t> &rbsp);

class H264ParamSetTable {
public:
  static constexpr int kMaxSequenceSets = 32;
  static constexpr int kMaxPictureSets = 256;

  H264ParamSetTable();
  void Clear();

  // Each rewrites one unit into `out`; false (and `out` empty) for a unit that is truncated,
  // names an id out of range or not seen yet, or finds the table full.
  bool RewriteSequenceSet(const std::vector<uint8_t> &rbsp, std::vector<uint8_t> &out);
  bool RewritePictureSet(const std::vector<uint8_t> &rbsp, std::vector<uint8_t> &out);
  bool RewriteSlice(const std::vector<uint8_t> &rbsp, std::vector<uint8_t> &out);

private:
  // The place of `set` among `stored`, storing it in the first free one; -1 when full.
  template <size_t N>
  static int Place(std::array<std::vector<uint8_t>, N> &stored, const std::vector<uint8_t> &set);

  std::array<std::vector<uint8_t>, kMaxSequenceSets> sequence_sets_;
  std::array<std::vector<uint8_t>, kMaxPictureSets> picture_sets_;
  // Stream id to place, -1 while the stream has not sent that id.
  std::array<int16_t, kMaxSequenceSets> sequence_map_;
  std::array<int16_t, kMaxPictureSets> picture_map_;
};

} // namespace webrtc

#endif // RECORDER_H264_PARAM_SET_TABLE_H_
