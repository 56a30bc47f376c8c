// An input event the host delivers; the plugin only declines them. Main thread.
#ifndef PLATFORM_PEPPER_INPUT_EVENT_H_
#define PLATFORM_PEPPER_INPUT_EVENT_H_

#include "platform/pepper/resource.h"

namespace pp {

class InputEvent : public Resource {
public:
  // Null unless the host's "PPB_InputEvent;1.0" knows the resource as an event.
  explicit InputEvent(PP_Resource event);
};

} // namespace pp

#endif // PLATFORM_PEPPER_INPUT_EVENT_H_
