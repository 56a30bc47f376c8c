// The capture devices the platform offers: the V4L2 cameras found under /dev, then the virtual
// cameras the TELVO_VIDEO_DEVICES variable describes, read afresh each time the list is built.
// Without the variable one test-pattern camera is listed when no V4L2 camera exists. Any thread.
#ifndef PLATFORM_VIDEO_SOURCE_VIDEO_DEVICE_LIST_H_
#define PLATFORM_VIDEO_SOURCE_VIDEO_DEVICE_LIST_H_

#include <memory>
#include <string>
#include <vector>

#include "platform/video_source/v4l2_io.h"
#include "platform/video_source/video_format.h"
#include "platform/video_source/video_source.h"

namespace video_source {

constexpr const char *kVideoDevicesVariable = "TELVO_VIDEO_DEVICES";

// The two camera interfaces of the stand-ins; a virtual camera can be told to deliver nothing
// through one of them.
// kAll: silent under both camera interfaces.
enum class CameraPath { kNone, kDirectShow, kMediaFoundation, kAll };

enum class DeviceKind { kV4l2, kPattern, kY4m };

struct VideoDeviceEntry {
  DeviceKind kind = DeviceKind::kPattern;
  // The device's path: "/dev/videoN", or "virtual:" and the entry's id.
  std::string path;
  std::string name;
  // The Y4M file of a kY4m entry.
  std::string file;
  CameraPath silent_under = CameraPath::kNone;
  // A device that does not publish its path (the camera interfaces then know it by name).
  bool path_hidden = false;
  // The pixel formats a virtual camera offers, in order; empty = I420, YUY2, NV12 and RGB24.
  std::vector<PixelFormat> pixel_formats;
  // The picture sizes and rates a pattern camera offers; empty = its three defaults.
  std::vector<PatternSize> pattern_sizes;
};

// Entries from a description such as
//   "pattern,id=cam,name=Front Camera,silent=mediafoundation;y4m,file=/clips/a.y4m,formats=rgb24"
// (kinds pattern and y4m; keys id, name, file, silent = directshow, mediafoundation or all, formats
// = pixel formats joined by '+': i420, yuy2, uyvy, nv12, rgb24, mjpeg; sizes = a pattern camera's
// sizes and rates joined by '+', such as 640x480@30; path=hidden). An entry
// that cannot be understood is skipped with its reason in `errors`; a file that cannot be read
// is still listed (it fails when started).
std::vector<VideoDeviceEntry> ParseVideoDevices(const std::string &description,
                                                std::vector<std::string> *errors);

// The whole list as described above; `io` reaches the V4L2 devices.
std::vector<VideoDeviceEntry> ListVideoDevices(V4l2Io &io = V4l2Io::System());

// The source behind an entry; never null.
std::unique_ptr<VideoSource> OpenVideoSource(const VideoDeviceEntry &entry,
                                             V4l2Io &io = V4l2Io::System());

} // namespace video_source

#endif // PLATFORM_VIDEO_SOURCE_VIDEO_DEVICE_LIST_H_
