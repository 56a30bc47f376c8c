// One plugin element of the page: main (the page's commands and the call window) or secondary
// (a view of its own), learnt from its first message. How its view reaches the screen belongs to
// the build (3D context or software 2D images). Main thread.
#ifndef TELVO_INSTANCE_H_
#define TELVO_INSTANCE_H_

#include <string>

#include "libvoip/voip2/voip2.h"
#include "libvoip/voip2/voip_types.h"
#include "platform/pepper/instance.h"
#include "platform/pepper/var.h"
#include "telvo/nacl_bridge.h"

class MyInstance : public pp::Instance, public NaclBridge::Page {
public:
  static constexpr int kMain = 1;
  static constexpr int kSecondary = 2;

  explicit MyInstance(PP_Instance instance);
  // Called once the build's instance has let go of its view.
  ~MyInstance() override;

  void HandleMessage(const pp::Var &message) override;

  // NaclBridge::Page: any thread.
  void PostToPage(const std::string &text) override;

  // The command table's operations on the view.
  virtual void addView() = 0;
  virtual void removeView() = 0;
  virtual bool IsGLAvailable() = 0;

  int type() const { return type_; }

protected:
  // The engine, or null while there is none.
  static voip2::Voip2 *Engine();
  // The engine's window for the build's view record: added with the page's settings, and
  // dropped with the module told that the view is gone.
  void AddWindow(void *view);
  void RemoveWindow(void *view);
  // Whether the engine holds a window (between AddWindow and RemoveWindow).
  bool windowAdded() const { return windowAdded_; }
  // The role is known: the build's view handle learns it.
  virtual void OnRoleSet() {}

private:
  void HandleFirstMessage(const pp::Var &message);
  void SetRole(int type);

  int type_ = 0;
  voip2::WindowSettings settings_;
  bool windowAdded_ = false;
};

#endif // TELVO_INSTANCE_H_
