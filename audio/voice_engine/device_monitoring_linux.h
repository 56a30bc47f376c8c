// Device monitoring on Linux: a thread of its own watches the device folders (sound and video
// device nodes appear and vanish there when a device is plugged in or removed) and the sound
// layer's endpoint list, and reports each change, plus one report as soon as it starts.
// Started, stopped and deleted by its owner's thread; the reports come from the monitor thread.
#ifndef AUDIO_VOICE_ENGINE_DEVICE_MONITORING_LINUX_H_
#define AUDIO_VOICE_ENGINE_DEVICE_MONITORING_LINUX_H_

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/voice_engine/device_monitoring_impl.h"
#include "base/thread_checker.h"

namespace webrtc {

class DeviceMonitoringLinux : public DeviceMonitoringImpl {
public:
  // Folders that do not exist are skipped.
  explicit DeviceMonitoringLinux(std::vector<std::string> folders = {"/dev/snd", "/dev"});
  // Stops the thread first: it reports into this object.
  ~DeviceMonitoringLinux() override;

  // False while running, or when no folder can be watched.
  bool Start() override;
  int Stop() override;
  bool Running() const { return thread_.joinable(); }

private:
  struct LayerLink;

  void Run(int inotify, int wake);

  const std::vector<std::string> folders_;
  std::thread thread_;
  int wake_write_ = -1;
  // The sound layer's list tells the thread through the wake pipe, until Stop cuts the link.
  std::shared_ptr<LayerLink> layer_link_;
  int layer_listener_ = 0;
  talk_base::ThreadChecker owner_{"DeviceMonitoringLinux"};
};

} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_DEVICE_MONITORING_LINUX_H_
