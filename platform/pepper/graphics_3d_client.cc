/*
 * Routes the host's lost-context report to the C++ object that handles it. The constructor
 * registers one shared function table with the module and the client with its instance, both under
 * the same interface name. When the host calls the table, ContextLost uses the instance handle to
 * find the client and calls its virtual method.
 */
#include "platform/pepper/graphics_3d_client.h"

#include "platform/pepper/c_interfaces.h"
#include "platform/pepper/instance.h"
#include "platform/pepper/module.h"

namespace pp {
namespace {

// The cast back from void pointer is valid because the constructor registers `this` as a
// Graphics3DClient pointer; registering a derived pointer could give a different address. With no
// client found, the report is ignored.
void ContextLost(PP_Instance instance) {
  auto client = static_cast<Graphics3DClient *>(
      Instance::GetPerInstanceObject(instance, PPP_GRAPHICS_3D_INTERFACE_1_0));
  if (client)
    client->Graphics3DContextLost();
}

// Static, so the address given to the module stays valid after any single client is gone.
const PPP_Graphics3D_1_0 kGraphics3DTable = {&ContextLost};

} // namespace

Graphics3DClient::Graphics3DClient(Instance *instance) : instance_(instance) {
  if (Module *module = Module::Get())
    module->AddPluginInterface(PPP_GRAPHICS_3D_INTERFACE_1_0, &kGraphics3DTable);
  // The instance must not be null, and it holds one object per interface name: a second client on
  // the same instance would replace the first.
  instance_->AddPerInstanceObject(PPP_GRAPHICS_3D_INTERFACE_1_0, this);
}

Graphics3DClient::~Graphics3DClient() {
  // The instance must still exist here, so it has to outlive the client. After the removal a late
  // report finds no client. The module's table stays registered, as other instances may use it.
  instance_->RemovePerInstanceObject(PPP_GRAPHICS_3D_INTERFACE_1_0);
}

} // namespace pp
