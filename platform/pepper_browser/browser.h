// The host side of the plugin interface: every PPB table the plugin asks for, over the host's
// vars, resources, message loops and 3D contexts, and the page end of messaging. One per
// process; its tables may be called from any thread.
#ifndef PLATFORM_PEPPER_BROWSER_BROWSER_H_
#define PLATFORM_PEPPER_BROWSER_BROWSER_H_

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/pepper/c_interfaces.h"
#include "platform/pepper_browser/frame_presenter.h"
#include "platform/pepper_browser/host_message_loop.h"
#include "platform/pepper_browser/resource_table.h"
#include "platform/pepper_browser/var_table.h"

namespace pepper_browser {

struct BrowserOptions {
  std::set<std::string> withheld; // interfaces the host does not offer, by name
  bool offer_3d = true;           // false: every 3D context is refused
  std::string frames_dir;         // non-empty: every presented frame is saved there as PNG
  FILE *messages = stdout;        // where each plugin-to-page message goes, one JSON line each
};

// What the page received: the instance and the value's text (or its JSON form).
struct PageMessage {
  PP_Instance instance;
  std::string text;
};

class Browser {
public:
  explicit Browser(const BrowserOptions &options);
  ~Browser();

  static Browser *Get();
  static const void *GetInterface(const char *name);

  VarTable &vars() { return vars_; }
  ResourceTable &resources() { return resources_; }
  const std::shared_ptr<HostMessageLoop> &main_loop() const { return main_loop_; }
  FramePresenter &presenter() { return presenter_; }
  bool IsMainThread() const { return std::this_thread::get_id() == main_thread_; }

  PP_Resource MakeView(int width, int height);
  // Marks the instance's bound context as lost; true when it had one.
  bool LoseContext(PP_Instance instance);

  // Page side of PostMessage; called on the posting thread.
  void Deliver(PP_Instance instance, const PP_Var &message);
  std::vector<PageMessage> MessagesSince(size_t first);
  // Called after each delivered message, on the posting thread.
  void SetMessageListener(std::function<void()> listener);

  const BrowserOptions &options() const { return options_; }

  // Bound 3D contexts and 2D surfaces, by instance.
  void Bind(PP_Instance instance, PP_Resource context);
  PP_Resource BoundContext(PP_Instance instance);

private:
  BrowserOptions options_;
  std::thread::id main_thread_;
  VarTable vars_;
  ResourceTable resources_;
  std::shared_ptr<HostMessageLoop> main_loop_;
  FramePresenter presenter_;

  std::mutex page_lock_;
  std::vector<PageMessage> received_;
  std::function<void()> listener_;

  std::mutex bound_lock_;
  std::vector<std::pair<PP_Instance, PP_Resource>> bound_;
};

} // namespace pepper_browser

#endif // PLATFORM_PEPPER_BROWSER_BROWSER_H_
