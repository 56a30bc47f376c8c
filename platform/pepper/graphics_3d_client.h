// The instance side of "PPP_Graphics_3D;1.0": the host reports a lost context here. Main
// thread.
#ifndef PLATFORM_PEPPER_GRAPHICS_3D_CLIENT_H_
#define PLATFORM_PEPPER_GRAPHICS_3D_CLIENT_H_

namespace pp {

class Instance;

class Graphics3DClient {
public:
  // Registers the plugin's table with the module and this client with the instance.
  explicit Graphics3DClient(Instance *instance);
  virtual ~Graphics3DClient();

  virtual void Graphics3DContextLost() = 0;

private:
  Instance *instance_;
};

} // namespace pp

#endif // PLATFORM_PEPPER_GRAPHICS_3D_CLIENT_H_
