// One plugin element of the page, as the host's instance interface sees it. Main thread, except
// PostMessage, which any thread may call.
#ifndef PLATFORM_PEPPER_INSTANCE_H_
#define PLATFORM_PEPPER_INSTANCE_H_

#include <map>
#include <string>

#include "platform/pepper/c_types.h"
#include "platform/pepper/rect.h"

namespace pp {

class Graphics2D;
class Graphics3D;
class InputEvent;
class Var;
class View;

class Instance {
public:
  explicit Instance(PP_Instance instance);
  virtual ~Instance();

  virtual bool Init(uint32_t argc, const char *argn[], const char *argv[]);
  virtual void DidChangeView(const Rect &position, const Rect &clip);
  // Calls the rectangle form.
  virtual void DidChangeView(const View &view);
  virtual void DidChangeFocus(bool has_focus);
  virtual bool HandleDocumentLoad(PP_Resource url_loader);
  virtual bool HandleInputEvent(const InputEvent &event);
  virtual void HandleMessage(const Var &message);

  PP_Instance pp_instance() const { return pp_instance_; }
  void PostMessage(const Var &message);
  bool BindGraphics(const Graphics3D &graphics);
  bool BindGraphics(const Graphics2D &graphics);

  // Objects that serve another plugin interface for this instance, by interface name.
  void AddPerInstanceObject(const std::string &interface_name, void *object);
  void RemovePerInstanceObject(const std::string &interface_name);
  static void *GetPerInstanceObject(PP_Instance instance, const std::string &interface_name);

private:
  bool BindDevice(PP_Resource device);

  PP_Instance pp_instance_;
  std::map<std::string, void *> per_instance_objects_;
};

} // namespace pp

#endif // PLATFORM_PEPPER_INSTANCE_H_
