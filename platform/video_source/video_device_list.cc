/*
 * Builds the list of capture devices and opens the source behind an entry. Listing probes the
 * /dev/video nodes first and then parses the environment variable, whose text is split at ';' into
 * entries, at ',' into settings and at '+' into the formats or sizes of one setting. A parse step
 * that fails rejects its whole entry, and the remaining entries are still read. Opening looks at
 * the entry's kind alone to choose the source class. Nothing is kept between calls.
 */
#include "platform/video_source/video_device_list.h"

#include <cstdlib>
#include <sstream>

#include "platform/video_source/v4l2_camera.h"
#include "platform/video_source/virtual_camera.h"

namespace video_source {
namespace {

constexpr int kV4l2Nodes = 64;
constexpr char kVirtualPrefix[] = "virtual:";

// Empty text gives no parts, and a separator at the end adds none: "a+" gives "a", while "a++b"
// gives "a", "" and "b". The format and size parsers rely on this to refuse an empty value.
std::vector<std::string> Split(const std::string &text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream stream(text);
  while (std::getline(stream, part, separator))
    parts.push_back(part);
  return parts;
}

std::string Trim(const std::string &text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos)
    return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string BaseName(const std::string &path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Names are matched in lower case, and order and repeats are kept. On an unknown name the formats
// read so far stay in `formats`, which does no harm here because ParseEntry then fails and its
// entry is dropped.
bool ParsePixelFormats(const std::string &text, std::vector<PixelFormat> *formats) {
  static const struct {
    const char *name;
    PixelFormat format;
  } kNames[] = {{"i420", PixelFormat::kI420},   {"yuy2", PixelFormat::kYUY2},
                {"uyvy", PixelFormat::kUYVY},   {"nv12", PixelFormat::kNV12},
                {"rgb24", PixelFormat::kRGB24}, {"mjpeg", PixelFormat::kMJPEG}};
  formats->clear();
  for (const std::string &name : Split(text, '+')) {
    bool known = false;
    for (const auto &entry : kNames)
      if (Trim(name) == entry.name) {
        formats->push_back(entry.format);
        known = true;
      }
    if (!known)
      return false;
  }
  return !formats->empty();
}

// "640x480@30+320x240@15": sides of 2 to 4096, rates of 2 to 120 (each also offered at half).
bool ParsePatternSizes(const std::string &text, std::vector<PatternSize> *sizes) {
  sizes->clear();
  for (const std::string &item : Split(text, '+')) {
    PatternSize size;
    char times = 0, at = 0;
    std::istringstream fields(Trim(item));
    // Reading the last number up to the end of the text sets eof, so "640x480@30" passes, while
    // "640x480@30x" leaves an 'x' unread and is refused. Trimming beforehand matters for the same
    // reason: a blank at the end would also keep eof from being set.
    if (!(fields >> size.width >> times >> size.height >> at >> size.fps) || times != 'x' ||
        at != '@' || !fields.eof() || size.width < 2 || size.width > 4096 || size.height < 2 ||
        size.height > 4096 || size.fps < 2 || size.fps > 120)
      return false;
    sizes->push_back(size);
  }
  return !sizes->empty();
}

// `text` must not be blank, since the first field is read without a check; ParseVideoDevices skips
// blank entries beforehand. `number` is the count of entries accepted so far and serves the
// default id and name, so a rejected entry uses up no number.
bool ParseEntry(const std::string &text, int number, VideoDeviceEntry *entry, std::string *error) {
  const std::vector<std::string> fields = Split(text, ',');
  const std::string kind = Trim(fields.front());
  if (kind == "pattern") {
    entry->kind = DeviceKind::kPattern;
  } else if (kind == "y4m") {
    entry->kind = DeviceKind::kY4m;
  } else {
    *error = "unknown video device kind '" + kind + "'";
    return false;
  }
  std::string id;
  for (size_t index = 1; index < fields.size(); ++index) {
    // The split is at the first '=', so a value may itself contain one. Without '=' the whole
    // field is the key and the value is empty.
    const size_t equals = fields[index].find('=');
    const std::string key = Trim(fields[index].substr(0, equals));
    const std::string value =
        equals == std::string::npos ? std::string() : Trim(fields[index].substr(equals + 1));
    // The formats and sizes values are parsed inside the conditions, so a bad value falls through
    // to the last branch and is reported as an unknown setting. So do sizes on a y4m entry.
    if (key == "id") {
      id = value;
    } else if (key == "name") {
      entry->name = value;
    } else if (key == "file") {
      entry->file = value;
    } else if (key == "formats" && ParsePixelFormats(value, &entry->pixel_formats)) {
    } else if (key == "sizes" && entry->kind == DeviceKind::kPattern &&
               ParsePatternSizes(value, &entry->pattern_sizes)) {
    } else if (key == "path" && value == "hidden") {
      entry->path_hidden = true;
    } else if (key == "silent" && value == "directshow") {
      entry->silent_under = CameraPath::kDirectShow;
    } else if (key == "silent" && value == "mediafoundation") {
      entry->silent_under = CameraPath::kMediaFoundation;
    } else if (key == "silent" && value == "all") {
      entry->silent_under = CameraPath::kAll;
    } else {
      *error = "unknown video device setting '" + fields[index] + "'";
      return false;
    }
  }
  // Checked after the loop because the file setting may stand anywhere among the settings.
  if (entry->kind == DeviceKind::kY4m && entry->file.empty()) {
    *error = "y4m device without file";
    return false;
  }
  if (id.empty())
    id = entry->kind == DeviceKind::kY4m ? BaseName(entry->file)
                                         : "pattern" + std::to_string(number);
  if (entry->name.empty())
    entry->name = entry->kind == DeviceKind::kY4m ? "Clip " + BaseName(entry->file)
                                                  : "Virtual Camera " + std::to_string(number);
  // The path is the entry's identity in the list. Two clips with the same file name in different
  // directories get the same default id, and so need an id setting to be listed together.
  entry->path = kVirtualPrefix + id;
  return true;
}

} // namespace

std::vector<VideoDeviceEntry> ParseVideoDevices(const std::string &description,
                                                std::vector<std::string> *errors) {
  std::vector<VideoDeviceEntry> entries;
  for (const std::string &text : Split(description, ';')) {
    if (Trim(text).empty())
      continue;
    VideoDeviceEntry entry;
    std::string error;
    if (!ParseEntry(text, static_cast<int>(entries.size()), &entry, &error)) {
      errors->push_back(error);
      continue;
    }
    bool listed = false;
    // The first entry with a path wins; a later one is reported and left out.
    for (const VideoDeviceEntry &other : entries)
      listed |= other.path == entry.path;
    if (listed)
      errors->push_back("video device " + entry.path + " is listed twice");
    else
      entries.push_back(entry);
  }
  return entries;
}

std::vector<VideoDeviceEntry> ListVideoDevices(V4l2Io &io) {
  std::vector<VideoDeviceEntry> devices;
  for (int node = 0; node < kV4l2Nodes; ++node) {
    const std::string path = "/dev/video" + std::to_string(node);
    const std::string name = V4l2Camera::ProbeName(io, path);
    // Node numbers can have gaps, so an empty name skips this node and the search goes on up to
    // /dev/video63.
    if (name.empty())
      continue;
    VideoDeviceEntry entry;
    entry.kind = DeviceKind::kV4l2;
    entry.path = path;
    entry.name = name;
    devices.push_back(entry);
  }
  const char *description = std::getenv(kVideoDevicesVariable);
  std::vector<std::string> errors;
  // Unset and empty differ: only an unset variable brings in the default pattern camera, while an
  // empty one adds no virtual camera even if the list is then empty.
  if (description == nullptr) {
    if (devices.empty())
      devices = ParseVideoDevices("pattern", &errors);
    return devices;
  }
  for (const VideoDeviceEntry &entry : ParseVideoDevices(description, &errors))
    devices.push_back(entry);
  return devices;
}

std::unique_ptr<VideoSource> OpenVideoSource(const VideoDeviceEntry &entry, V4l2Io &io) {
  switch (entry.kind) {
  case DeviceKind::kV4l2:
    // The camera keeps a reference to `io`, which must therefore outlive the returned source.
    return std::make_unique<V4l2Camera>(io, entry.path);
  case DeviceKind::kY4m:
    return VirtualCamera::CreateFromY4m(entry.file, entry.pixel_formats);
  case DeviceKind::kPattern:
    // The pattern source is made after the switch, so that a kind outside the enumeration also
    // ends in a valid return.
    break;
  }
  return VirtualCamera::CreatePattern(entry.pixel_formats, entry.pattern_sizes);
}

} // namespace video_source
