/*
 * Supplies default handlers for the events of one plugin element and forwards messages and
 * graphics binding to the host with the element's handle. Subclasses override the handlers they
 * need; the defaults accept initialisation, decline document loads and input events, and ignore
 * the rest. A map from interface name to object lets static callbacks, which receive only a
 * handle, find the object serving that interface. The map has no lock, so it relies on being used
 * from one thread.
 */
#include "platform/pepper/instance.h"

#include "platform/pepper/c_interfaces.h"
#include "platform/pepper/graphics_2d.h"
#include "platform/pepper/graphics_3d.h"
#include "platform/pepper/input_event.h"
#include "platform/pepper/module.h"
#include "platform/pepper/var.h"
#include "platform/pepper/view.h"

namespace pp {

Instance::Instance(PP_Instance instance) : pp_instance_(instance) {}

Instance::~Instance() = default;

bool Instance::Init(uint32_t, const char *[], const char *[]) { return true; }

void Instance::DidChangeView(const Rect &, const Rect &) {}

// Reduces a view to its position and clip rectangles, so a subclass may override just the
// rectangle form. One that needs more from the view overrides this form, and the rectangle form is
// then no longer called from here.
void Instance::DidChangeView(const View &view) {
  DidChangeView(view.GetRect(), view.GetClipRect());
}

void Instance::DidChangeFocus(bool) {}

bool Instance::HandleDocumentLoad(PP_Resource) { return false; }

bool Instance::HandleInputEvent(const InputEvent &) { return false; }

void Instance::HandleMessage(const Var &) {}

void Instance::PostMessage(const Var &message) {
  // 1.2 begins with the 1.0 members.
  const auto *messaging = BrowserInterface<PPB_Messaging_1_0>(
      {PPB_MESSAGING_INTERFACE_1_2, PPB_MESSAGING_INTERFACE_1_0});
  // Without a messaging interface the message is dropped and the caller is not told.
  if (messaging)
    messaging->PostMessage(pp_instance_, message.pp_var());
}

bool Instance::BindGraphics(const Graphics3D &graphics) {
  return BindDevice(graphics.pp_resource());
}

bool Instance::BindGraphics(const Graphics2D &graphics) {
  return BindDevice(graphics.pp_resource());
}

// Both BindGraphics forms end here, since the host takes either kind of device as a plain resource
// handle. False covers a missing interface as well as a refusal by the host.
bool Instance::BindDevice(PP_Resource device) {
  const auto *instance_interface = BrowserInterface<PPB_Instance_1_0>({PPB_INSTANCE_INTERFACE_1_0});
  return instance_interface && instance_interface->BindGraphics(pp_instance_, device) == PP_TRUE;
}

// Stores the bare pointer without owning it, replacing any object already under that name. The
// object must be removed before it is destroyed.
void Instance::AddPerInstanceObject(const std::string &interface_name, void *object) {
  per_instance_objects_[interface_name] = object;
}

// Removing a name that was never added does nothing.
void Instance::RemovePerInstanceObject(const std::string &interface_name) {
  per_instance_objects_.erase(interface_name);
}

// Goes from handle to Instance through the module, then from name to object. No module, an unknown
// instance and an unregistered name all give null. The caller must cast the result to the very
// pointer type that was registered, as the map keeps no type.
void *Instance::GetPerInstanceObject(PP_Instance instance, const std::string &interface_name) {
  Module *module = Module::Get();
  Instance *object = module ? module->InstanceForPPInstance(instance) : nullptr;
  if (!object)
    return nullptr;
  auto found = object->per_instance_objects_.find(interface_name);
  return found == object->per_instance_objects_.end() ? nullptr : found->second;
}

} // namespace pp
