#include "platform/pepper/view.h"

#include "platform/pepper/c_interfaces.h"
#include "platform/pepper/module.h"

namespace pp {
namespace {

// Every version starts with the 1.0 members.
const PPB_View_1_0 *ViewInterface() {
  return BrowserInterface<PPB_View_1_0>(
      {PPB_VIEW_INTERFACE_1_2, PPB_VIEW_INTERFACE_1_1, PPB_VIEW_INTERFACE_1_0});
}

} // namespace

Rect View::GetRect() const {
  PP_Rect rect{};
  const PPB_View_1_0 *view = ViewInterface();
  if (view)
    view->GetRect(pp_resource(), &rect);
  return Rect(rect);
}

Rect View::GetClipRect() const {
  PP_Rect rect{};
  const PPB_View_1_0 *view = ViewInterface();
  if (view)
    view->GetClipRect(pp_resource(), &rect);
  return Rect(rect);
}

} // namespace pp
