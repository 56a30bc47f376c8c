/*
 * Turns parameter text into numbers in a settings struct. ApplyRenderParams cuts the text at
 * semicolons, ReadInteger converts the value, and ApplyItem stores it under the key's limits.
 * Items are applied left to right over what the struct already holds, so a later duplicate wins
 * and an unnamed key keeps its earlier value.
 */
#include "render/gl/postfilter_settings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace webrtc {
namespace {

std::string TrimSpaces(const std::string &key) {
  const size_t first = key.find_first_not_of(' ');
  if (first == std::string::npos) {
    return key; // a key of spaces only stays as it is
  }
  const size_t last = key.find_last_not_of(' ');
  return key.substr(first, last - first + 1);
}

// An integer at the start of `text` (after spaces), as a text stream would read it.
bool ReadInteger(const std::string &text, int32_t *value) {
  const char *start = text.c_str();
  char *end = nullptr;
  errno = 0;
  const long long read = std::strtoll(start, &end, 10);
  // ERANGE catches text beyond long long; the comparisons catch the rest, such as 3000000000.
  // Trailing characters do not matter: "12abc" gives 12.
  if (end == start || errno == ERANGE || read < INT32_MIN || read > INT32_MAX) {
    return false;
  }
  *value = static_cast<int32_t>(read);
  return true;
}

int32_t Clamp(int32_t value, int32_t low, int32_t high) {
  return value < low ? low : (value > high ? high : value);
}

void ApplyItem(const std::string &key, int32_t value, PostfilterSettings *settings) {
  if (key == "effect") {
    settings->effect = Clamp(value, 0, 255);
  } else if (key == "saturation") {
    settings->saturation = value;
  } else if (key == "gs_level") {
    settings->gs_level = value;
  } else if (key == "gs_alpha") {
    settings->gs_alpha = value;
  } else if (key == "blur_radius") {
    settings->blur_radius = Clamp(value, 1, 20);
  } else if (key == "blur_downsample") {
    // A rejected value such as 3 or 0 becomes 4, not its nearest neighbour. BeginFrame divides by
    // this number, so zero must not get through.
    const bool kept = value == 1 || value == 2 || value == 4 || value == 8 || value == 16;
    settings->blur_downsample = kept ? value : 4;
  }
}

} // namespace

void ApplyRenderParams(const std::string &text, PostfilterSettings *settings) {
  size_t item_start = 0;
  // The start may equal the size, which yields one empty last item; the next start is then size +
  // 1 and the loop ends.
  while (item_start <= text.size()) {
    size_t item_end = text.find(';', item_start);
    if (item_end == std::string::npos) {
      item_end = text.size();
    }
    const std::string item = text.substr(item_start, item_end - item_start);
    const size_t equals = item.find('=');
    int32_t value = 0;
    if (equals != std::string::npos && ReadInteger(item.substr(equals + 1), &value)) {
      ApplyItem(TrimSpaces(item.substr(0, equals)), value, settings);
    }
    item_start = item_end + 1;
  }
}

} // namespace webrtc
