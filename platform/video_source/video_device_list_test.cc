/*
 * Checks how descriptions become device entries, what sources those entries open, and how the
 * environment variable changes the list. The parsing tests work on plain strings; the last one
 * sets and clears the real variable and probes the machine's own devices, so its expectations are
 * relative to the number of V4L2 cameras found.
 */
#include "platform/video_source/video_device_list.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace video_source {
namespace {

TEST(VideoDeviceListTest, DescriptionsGiveVirtualCameras) {
  // A rejected entry adds one error and leaves no path or name. Blank entries between semicolons
  // count as neither, so the "Spaced" camera is still number 0. For a repeated id the first entry
  // stays and the second gives the error.
  struct Case {
    const char *description;
    std::vector<std::string> paths;
    std::vector<std::string> names;
    size_t errors;
  } cases[] = {
      {"pattern", {"virtual:pattern0"}, {"Virtual Camera 0"}, 0},
      {"pattern,id=front,name=Front;pattern",
       {"virtual:front", "virtual:pattern1"},
       {"Front", "Virtual Camera 1"},
       0},
      {"y4m,file=/clips/a.y4m", {"virtual:a.y4m"}, {"Clip a.y4m"}, 0},
      {" ; ;pattern , name = Spaced ", {"virtual:pattern0"}, {"Spaced"}, 0},
      {"y4m", {}, {}, 1},
      {"webcam,id=x", {}, {}, 1},
      {"pattern,colour=red", {}, {}, 1},
      {"pattern,id=a;pattern,id=a", {"virtual:a"}, {"Virtual Camera 0"}, 1},
      {"pattern,silent=sometimes", {}, {}, 1},
      {"pattern,formats=rgb24+mjpeg", {"virtual:pattern0"}, {"Virtual Camera 0"}, 0},
      {"pattern,formats=rgb32", {}, {}, 1},
      {"pattern,formats=", {}, {}, 1},
      {"pattern,sizes=640x480@30+320x240@15", {"virtual:pattern0"}, {"Virtual Camera 0"}, 0},
      {"pattern,sizes=640x480", {}, {}, 1},
      {"pattern,sizes=640x480@30x", {}, {}, 1},
      {"pattern,sizes=1x480@30", {}, {}, 1},
      {"pattern,sizes=5000x480@30", {}, {}, 1},
      {"pattern,sizes=640x480@1", {}, {}, 1},
      {"pattern,sizes=", {}, {}, 1},
      {"y4m,file=/clips/a.y4m,sizes=640x480@30", {}, {}, 1},
  };
  for (const Case &c : cases) {
    std::vector<std::string> errors;
    const std::vector<VideoDeviceEntry> entries = ParseVideoDevices(c.description, &errors);
    std::vector<std::string> paths, names;
    for (const VideoDeviceEntry &entry : entries) {
      paths.push_back(entry.path);
      names.push_back(entry.name);
    }
    EXPECT_EQ(c.paths, paths) << c.description;
    EXPECT_EQ(c.names, names) << c.description;
    EXPECT_EQ(c.errors, errors.size()) << c.description;
  }
}

TEST(VideoDeviceListTest, SilenceNamesOneCameraPath) {
  std::vector<std::string> errors;
  const std::vector<VideoDeviceEntry> entries = ParseVideoDevices(
      "pattern,silent=mediafoundation;pattern,silent=directshow;pattern;pattern,silent=all",
      &errors);
  // The three silent entries and the plain one have no ids; their default numbers 0 to 3 keep the
  // paths apart, so none is dropped as a duplicate. The size is asserted first because the lines
  // below index the list.
  ASSERT_EQ(4u, entries.size());
  EXPECT_EQ(CameraPath::kAll, entries[3].silent_under);
  EXPECT_EQ(CameraPath::kMediaFoundation, entries[0].silent_under);
  EXPECT_EQ(CameraPath::kDirectShow, entries[1].silent_under);
  EXPECT_EQ(CameraPath::kNone, entries[2].silent_under);
  EXPECT_TRUE(entries[2].pixel_formats.empty());

  const std::vector<VideoDeviceEntry> rgb =
      ParseVideoDevices("pattern,formats=rgb24+mjpeg", &errors);
  ASSERT_EQ(1u, rgb.size());
  const std::vector<PixelFormat> expected = {PixelFormat::kRGB24, PixelFormat::kMJPEG};
  EXPECT_EQ(expected, rgb[0].pixel_formats);
  // Two pixel formats at the three default sizes make 6.
  EXPECT_EQ(6u, OpenVideoSource(rgb[0])->Formats().size());

  // Only the sizes asked for, in each pixel format, at their rate and half of it.
  const std::vector<VideoDeviceEntry> sized =
      ParseVideoDevices("pattern,formats=i420+yuy2,sizes=640x480@30+160x120@10", &errors);
  ASSERT_EQ(1u, sized.size());
  const std::vector<VideoFormat> formats = OpenVideoSource(sized[0])->Formats();
  // Two sizes in two pixel formats make 4, with the sizes running fastest: 0 and 1 are I420 at
  // 640x480 and 160x120, 2 and 3 are YUY2 at the same sizes.
  ASSERT_EQ(4u, formats.size());
  EXPECT_EQ(640, formats[0].width);
  EXPECT_EQ(480, formats[0].height);
  EXPECT_EQ(30, formats[0].fps);
  EXPECT_EQ((std::vector<int>{10, 5}), formats[1].rates);
  EXPECT_EQ(PixelFormat::kYUY2, formats[3].pixel_format);
  EXPECT_EQ(160, formats[3].width);
}

TEST(VideoDeviceListTest, TheVariableIsReadEachTimeAndAnUnreadableClipIsStillListed) {
  // The variable may be set in the environment the tests run in, so it is cleared before the
  // cameras are counted.
  unsetenv(kVideoDevicesVariable);
  size_t cameras = 0;
  for (const VideoDeviceEntry &entry : ListVideoDevices())
    cameras += entry.kind == DeviceKind::kV4l2;
  const std::vector<VideoDeviceEntry> defaults = ListVideoDevices();
  // One test-pattern camera when the machine has none, none otherwise.
  EXPECT_EQ(cameras == 0 ? 1u : cameras, defaults.size());

  setenv(kVideoDevicesVariable, "y4m,file=/nonexistent/b.y4m,name=Broken", 1);
  const std::vector<VideoDeviceEntry> listed = ListVideoDevices();
  // The broken clip comes after the real cameras, and as the variable is now set, no default
  // pattern camera is added. The missing file shows up later, as a source without formats.
  ASSERT_EQ(cameras + 1, listed.size());
  EXPECT_EQ("Broken", listed.back().name);
  EXPECT_TRUE(OpenVideoSource(listed.back())->Formats().empty());

  // Set but empty is not the same as unset: the real cameras are listed alone, even when there are
  // none.
  setenv(kVideoDevicesVariable, "", 1);
  EXPECT_EQ(cameras, ListVideoDevices().size());
  // The environment belongs to the whole process, so the value must not be left behind for other
  // tests.
  unsetenv(kVideoDevicesVariable);
}

} // namespace
} // namespace video_source
