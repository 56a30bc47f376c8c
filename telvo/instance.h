// One plugin element of the page: main (the page's commands and the call window) or secondary
// (a view of its own), learnt from its first message. How its view reaches the screen belongs to
// the build (3D context or software 2D images); the removal of the view from its drawing side is
// shared. Main thread, except the removal steps noted below.
#ifndef TELVO_INSTANCE_H_
#define TELVO_INSTANCE_H_

#include <nlohmann/json.hpp>
#include <string>

#include "libvoip/voip2/voip2.h"
#include "libvoip/voip2/voip_types.h"
#include "platform/pepper/completion_callback.h"
#include "platform/pepper/instance.h"
#include "platform/pepper/message_loop.h"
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

  // The view's removal. Drawing thread.
  virtual void PrepareMainWindowRemove(int32_t result);
  virtual void MainWindowRemove(int32_t result);
  // Main thread.
  virtual void MainWindowRemove_MainThread(int32_t result);

  int type() const { return type_; }

  // The engine goes: an added view's window goes with it and the drawing is let go, as at the
  // end of a removal. A removal already asked for is left to its own steps.
  void DropViewOfGoingEngine();

protected:
  // The engine, or null while there is none.
  static voip2::Voip2 *Engine();
  // The build's view record: its address is the engine's window, and its removal flag and
  // callback are what the drawing side reads. Set once, before any view is added.
  template <class Handle> void SetView(Handle *view) {
    view_ = view;
    removePending_ = &view->removePending;
    viewRemoveCallback_ = &view->removeCallback;
  }
  // The engine's window for the view record: added with the page's settings, and dropped once
  // with the module told that the view is gone.
  void AddWindow();
  void RemoveWindow();
  // Whether the view is added (between AddWindow and RemoveWindow, removal included): the
  // module counts the views that are, so each add and removal is counted once.
  bool windowAdded() const { return windowAdded_; }
  // A view already added is not added again (nor counted, nor given to the engine twice).
  bool RefuseSecondAdd() const;
  // A new drawing loop: no removal has been asked of it yet.
  void ResetRemoval();
  // Asks the drawing side on the loop to let go of the view; the removal ends in
  // MainWindowRemove_MainThread, which then calls ReleaseDrawing.
  void RequestRemoval(pp::MessageLoop *drawLoop);
  // From the build's destructor, before its view record and loop go: removal steps not yet run
  // run nothing, and a removal callback the drawing side never ran is run now, as aborted, so it
  // is freed.
  void CancelRemoval();
  // Main thread, once the engine has dropped the window: the build lets go of its drawing loop
  // and blanks its element.
  virtual void ReleaseDrawing() = 0;
  // The role is known: the build's view handle learns it.
  virtual void OnRoleSet() {}
  // The blank page was refused (result) because the last picture is still on its way: runs retry
  // on the main thread at the next refresh and answers true, a bounded number of times per
  // release.
  template <class T>
  bool RetryPageClear(int32_t result, pp::CompletionCallbackFactory<T> &factory,
                      void (T::*retry)(int32_t)) {
    if (!PageClearMayRetry(result))
      return false;
    CallOnMainThreadAtNextRefresh(factory.NewCallback(retry));
    return true;
  }

private:
  bool PageClearMayRetry(int32_t result);
  static void CallOnMainThreadAtNextRefresh(const pp::CompletionCallback &callback);
  void HandleFirstMessage(const pp::Var &message);
  // A call (a bridge envelope) where a first message was due: answered here, as the instance
  // has no engine. False for anything else.
  bool AnswerCallBeforeRole(const nlohmann::json &message);
  void SetRole(int type);

  int type_ = 0;
  bool loggedCallBeforeRole_ = false;
  voip2::WindowSettings settings_;
  bool windowAdded_ = false;
  void *view_ = nullptr;
  bool *removePending_ = nullptr;
  pp::CompletionCallback **viewRemoveCallback_ = nullptr;
  pp::CompletionCallbackFactory<MyInstance> removalCallbacks_;
  pp::CompletionCallback removeCallback_;
  // The current drawing loop's removal: asked for (main thread), its callback made (and run);
  // drawing thread, or the main thread while no drawing thread runs the loop.
  bool removalRequested_ = false;
  bool removalStarted_ = false;
  bool removalDone_ = false;
  int pageClearRetries_ = 0;
};

#endif // TELVO_INSTANCE_H_
