// The plugin's one module: owns the bridge and the engine wrapper, keeps the instances by type,
// knows the live views and runs the page's commands. Main thread, except OnResizeDone, which a
// view's drawing thread may call.
#ifndef TELVO_MODULE_H_
#define TELVO_MODULE_H_

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "libvoip/voip2/voip2.h"
#include "platform/pepper/module.h"
#include "telvo/nacl_bridge.h"
#include "telvo/nacl_bridge_listener.h"

class MyInstance;
class VoipWrapper;

class MyModule : public pp::Module, public NaclBridgeListener {
public:
  // Makes an instance of the build (3D or software 2D); null when out of memory.
  using InstanceFactory = MyInstance *(*)(PP_Instance instance);

  explicit MyModule(InstanceFactory newInstance);
  ~MyModule() override;

  // The process-wide module, null before initialisation and after shutdown.
  static MyModule *Get();

  bool Init() override;
  pp::Instance *CreateInstance(PP_Instance instance) override;

  void InitVoip(const std::string &path);
  // The views the engine has are dropped from it first, so that a later engine may have them.
  void DestroyVoip();
  void RegisterInstance(int type, MyInstance *instance);
  // Only while the instance is the one registered for its type.
  void UnregisterInstance(int type, MyInstance *instance);

  // The instance's view is added to the engine, or no longer.
  void OnViewAdded(MyInstance &instance);
  void OnViewRemoved(MyInstance &instance);
  void OnResizeDone(int type);

  // NaclBridgeListener: the page command table and the page's replies.
  void OnMessage(const nlohmann::json &data, bool expectsReply,
                 const ReplyFunction &reply) override;
  void OnReply(const nlohmann::json &data, int32_t seq) override;

  NaclBridge *bridge() const { return bridge_.get(); }
  VoipWrapper *voip_wrapper() const { return voipWrapper_.get(); }

  // The names of the commands the table runs, page and test commands alike, in table order.
  static std::vector<std::string> CommandNames();

private:
  // The page command table (module_commands.cc): one function per command.
  friend class CommandTable;

  // Runs a page message's command; the reason when it failed or is unknown, else empty.
  std::string RunCommand(const nlohmann::json &data, bool expectsReply,
                         const ReplyFunction &answer);
  voip2::Voip2 &Engine() const;
  MyInstance &RegisteredInstance(int type) const;
  MyInstance *FindInstance(int type) const;

  const InstanceFactory newInstance_;
  std::unique_ptr<NaclBridge> bridge_;
  std::unique_ptr<VoipWrapper> voipWrapper_;
  std::map<int, MyInstance *> instances_;
  std::set<MyInstance *> viewOwners_;
};

#endif // TELVO_MODULE_H_
