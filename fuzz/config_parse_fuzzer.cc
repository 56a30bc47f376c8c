// The engine's settings text as it may come: arbitrary bytes never crash the parser, and
// applying the same text twice gives the same result and the same settings.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "libvoip/voip2/config.h"

namespace {

std::string Snapshot(const config::Config &c) {
  return std::to_string(c.android_camera_video_enable_hwc.value()) + "|" +
         c.video_force_codec.value() + "|" + c.audio_force_codec.value() + "|" +
         c.audio_mic_input_file.value() + "|" + c.audio_spk_input_file.value() + "|" +
         c.audio_apm_out_file.value() + "|" + std::to_string(c.audio_force_aec_mode.value()) + "|" +
         std::to_string(c.call_alloc_timeout_count.value()) + "|" +
         std::to_string(c.call_alloc_timeout_sec.value()) + "|" +
         std::to_string(c.call_accept_timeout_sec.value()) + "|" +
         std::to_string(c.call_first_connect_timeout_sec.value()) + "|" +
         std::to_string(c.call_reconnect_timeout_sec.value());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  config::Config &settings = config::Config::Instance();
  settings.ResetForTesting();
  const std::string text(reinterpret_cast<const char *>(data), size);
  const bool first = settings.Parse(text);
  const std::string after_first = Snapshot(settings);
  const bool second = settings.Parse(text);
  if (first != second || Snapshot(settings) != after_first)
    std::abort();
  return 0;
}
