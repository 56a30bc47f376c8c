/*
 * Picks figures out of text records by plain string search, without parsing them, and measures the
 * level of a recorded speaker file. The statistics lookups share one helper that narrows from stat
 * to group to field.
 */
#include "tools/call_driver/audio_record_check.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "testing/wav_file.h"

namespace call_driver {

std::string UploadNaming(const std::string &uploads, const std::string &peer_line) {
  const size_t at = uploads.find(peer_line);
  if (at == std::string::npos)
    return "";
  const size_t begin = uploads.rfind("# upload ", at);
  const size_t start = begin == std::string::npos ? 0 : begin;
  // With no later section find gives npos, and substr then runs to the end of the text.
  return uploads.substr(start, uploads.find("# upload ", at) - start);
}

namespace {

// The field of the first `group` in the record's first `stat`, whose groups hold no groups.
long StatField(const std::string &record, const std::string &stat, const std::string &group,
               const std::string &field) {
  const size_t stat_at = record.find(stat + " {");
  const size_t begin = stat_at == std::string::npos ? stat_at : record.find(group + " {", stat_at);
  if (begin == std::string::npos)
    return -1;
  // The colon keeps item_1 from matching item_10.
  const std::string key = field + ": ";
  const size_t at = record.find(key, begin);
  // A key past the group's closing brace belongs to another group, so it counts as absent.
  if (at == std::string::npos || at > record.find('}', begin))
    return -1;
  return std::atol(record.c_str() + at + key.size());
}

} // namespace

long AudioStatItem(const std::string &record, const std::string &group, int item) {
  return StatField(record, "audio_stat", group, "item_" + std::to_string(item));
}

long VideoStatField(const std::string &record, const std::string &group, const std::string &field) {
  return StatField(record, "video_stat", group, field);
}

long FramesShown(const std::string &record) {
  long intervals = 0;
  const std::string name = "name: \"v.Rx.FrameDelta\"", key = "series_a: ";
  for (size_t at = record.find(name); at != std::string::npos; at = record.find(name, at)) {
    const size_t end = record.find('}', at);
    for (at = record.find(key, at); at < end; at = record.find(key, at)) {
      at += key.size();
      intervals += std::atol(record.c_str() + at);
    }
    at = end;
  }
  // Frames are one more than the intervals between them: counts of 10 and 4 make 14 intervals, so
  // 15 frames.
  return intervals > 0 ? intervals + 1 : 0;
}

double SoundRms(const std::string &wav) {
  testing_media::WavContent speaker;
  if (!testing_media::ReadWav(wav, speaker))
    return 0;
  const std::vector<int16_t> &s = speaker.samples;
  auto loud = [](int16_t x) { return std::abs(x) > 100; };
  const auto first = std::find_if(s.begin(), s.end(), loud);
  // base() points one past the last loud sample, making a half-open range. In silence it is
  // begin() while first is end(), which the next check catches.
  const auto last = std::find_if(s.rbegin(), s.rend(), loud).base();
  if (first >= last)
    return 0;
  // Quiet samples inside the range count too, so gaps lower the result.
  double sum = 0;
  for (auto it = first; it != last; ++it)
    sum += double(*it) * *it;
  return std::sqrt(sum / double(last - first));
}

} // namespace call_driver
