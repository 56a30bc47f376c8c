#include "platform/pepper/input_event.h"

#include "platform/pepper/c_interfaces.h"
#include "platform/pepper/module.h"

namespace pp {
namespace {

PP_Resource CheckedEvent(PP_Resource event) {
  // Fetched with each event; a host without it delivers no usable events.
  const auto *events = BrowserInterface<PPB_InputEvent_1_0>({PPB_INPUT_EVENT_INTERFACE_1_0});
  return events && events->IsInputEvent(event) == PP_TRUE ? event : 0;
}

} // namespace

InputEvent::InputEvent(PP_Resource event) : Resource(CheckedEvent(event)) {}

} // namespace pp
