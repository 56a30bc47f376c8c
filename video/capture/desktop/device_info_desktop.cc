#include "video/capture/desktop/device_info_desktop.h"

#include <cctype>
#include <climits>
#include <cstring>

#include "video/capture/desktop/screen_capturer_win_gdi.h"

namespace webrtc {

int32_t ParseDesktopDeviceId(const char *unique_id) {
  if (unique_id == nullptr)
    return 0;
  const char *text = unique_id;
  while (std::isspace(static_cast<unsigned char>(*text)))
    ++text;
  bool negative = false;
  if (*text == '+' || *text == '-')
    negative = *text++ == '-';
  if (!std::isdigit(static_cast<unsigned char>(*text)))
    return 0;
  int64_t value = 0;
  for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
    value = value * 10 + (*text - '0');
    if (value > static_cast<int64_t>(INT_MAX) + 1)
      return 0;
  }
  value = negative ? -value : value;
  if (value > INT_MAX || value < INT_MIN)
    return 0;
  return static_cast<int32_t>(value);
}

DeviceInfoDesktop::DeviceInfoDesktop(int32_t id) : CaptureDeviceInfoImpl(id) {}

int32_t DeviceInfoDesktop::Init() {
  std::unique_ptr<DesktopCapturer> capturer =
      CreateScreenCapturer(DesktopCaptureOptions::CreateDefault());
  if (!capturer)
    return -1;
  DesktopCapturer::SourceList sources;
  capturer->GetSourceList(&sources);
  for (const DesktopCapturer::Source &source : sources) {
    const std::string id = std::to_string(source.id);
    entries_.push_back({id, "Screen" + id});
  }
  return 0;
}

uint32_t DeviceInfoDesktop::DeviceCount() { return static_cast<uint32_t>(entries_.size()); }

int32_t DeviceInfoDesktop::GetDeviceName(uint32_t index, char *name, uint32_t name_size,
                                         char *unique_id, uint32_t unique_id_size) {
  if (index >= entries_.size())
    return -1;
  const Entry &entry = entries_[index];
  if (name == nullptr || entry.name.size() >= name_size)
    return -1;
  std::memcpy(name, entry.name.c_str(), entry.name.size() + 1);
  if (unique_id == nullptr || entry.unique_id.size() >= unique_id_size)
    return -1;
  std::memcpy(unique_id, entry.unique_id.c_str(), entry.unique_id.size() + 1);
  return 0;
}

bool DeviceInfoDesktop::GetDeviceLocation(const char *, VideoCaptureDeviceLocation *location) {
  if (location != nullptr)
    *location = 1;
  return true;
}

int32_t DeviceInfoDesktop::ReadDeviceCapabilities(const char *unique_id, CapabilityList *list) {
  std::unique_ptr<DesktopCapturer> capturer =
      CreateScreenCapturer(DesktopCaptureOptions::CreateDefault());
  const DesktopRect rect = capturer->GetScreenRect(ParseDesktopDeviceId(unique_id));
  list->push_back(
      std::make_unique<VideoCaptureCapability>(rect.width(), rect.height(), 30, kRawARGB));
  return 0;
}

} // namespace webrtc
