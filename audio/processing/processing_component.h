// The base of the processing module's components: owns one core instance (handle) per channel
// pair, creates and initialises them when the component is enabled and configures them on each
// setting change. Used under the owning module's lock.
#ifndef AUDIO_PROCESSING_PROCESSING_COMPONENT_H_
#define AUDIO_PROCESSING_PROCESSING_COMPONENT_H_

#include <vector>

namespace webrtc {

class ProcessingComponent {
public:
  ProcessingComponent() = default;
  ProcessingComponent(const ProcessingComponent &) = delete;
  ProcessingComponent &operator=(const ProcessingComponent &) = delete;
  // Frees the vector only: the owner calls Destroy first.
  virtual ~ProcessingComponent() = default;

  // 0 when disabled; otherwise creates the missing handles, initialises every one and configures
  // them. -2 when a handle cannot be created, the handle's error when one fails.
  virtual int Initialize();
  // Destroys every handle, the last first. 0.
  virtual int Destroy();
  // Configures the handles once initialised; the first failing handle's error.
  virtual int Configure();

  // Enabling a disabled component initialises it (and stays disabled when that fails);
  // disabling keeps the handles. 0 or the initialisation's error.
  int EnableComponent(bool enable);
  bool is_component_enabled() const { return enabled_; }
  int num_handles() const { return num_handles_; }
  void *handle(int index) const { return handles_[index]; }

protected:
  virtual void *CreateHandle() const = 0;
  virtual int InitializeHandle(void *handle) const = 0;
  virtual int ConfigureHandle(void *handle) const = 0;
  virtual int DestroyHandle(void *handle) const = 0;
  virtual int NumHandlesRequired() const = 0;
  // The module's error code for the core's last error on this handle.
  virtual int GetHandleError(void *handle) const = 0;

private:
  std::vector<void *> handles_;
  bool initialized_ = false;
  bool enabled_ = false;
  int num_handles_ = 0;
};

} // namespace webrtc

#endif // AUDIO_PROCESSING_PROCESSING_COMPONENT_H_
