// The element's geometry at one view change. Main thread.
#ifndef PLATFORM_PEPPER_VIEW_H_
#define PLATFORM_PEPPER_VIEW_H_

#include "platform/pepper/rect.h"
#include "platform/pepper/resource.h"

namespace pp {

class View : public Resource {
public:
  explicit View(PP_Resource view) : Resource(view) {}
  Rect GetRect() const;
  Rect GetClipRect() const;
};

} // namespace pp

#endif // PLATFORM_PEPPER_VIEW_H_
