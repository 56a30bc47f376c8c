// Seeded random lifetimes of the plugin's instances, checked step by step against a model of
// what the plugin must do: instances of every role made and destroyed in any order, views added,
// removed and resized, contexts lost while views draw, and calls from every instance. The model
// knows which main instance the bridge serves (the latest one, until it goes), whether an engine
// lives (from the first main instance until the served one goes, taking its views with it), which
// views that engine draws and the one reply each call gets, and to which instance. Test thread.
#ifndef TELVO_RANDOM_LIFETIMES_FIXTURE_H_
#define TELVO_RANDOM_LIFETIMES_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "telvo/plugin_fixture.h"

class RandomLifetimes : public PluginFixture {
protected:
  struct Reply {
    PP_Instance instance;
    int seq;
    nlohmann::json payload;
    bool operator==(const Reply &other) const {
      return instance == other.instance && seq == other.seq && payload == other.payload;
    }
    friend std::ostream &operator<<(std::ostream &out, const Reply &reply) {
      return out << "{instance " << reply.instance << ", seq " << reply.seq << ", "
                 << reply.payload.dump() << "}";
    }
  };

  // Runs `steps` random steps; stops at the first step the plugin leaves the model.
  void RunRandomLifetimes(uint32_t seed, int steps) {
    random_.seed(seed);
    for (int step = 0; step < steps && !HasFailure(); ++step) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", step " + std::to_string(step));
      const std::string done = TakeStep();
      SCOPED_TRACE(done);
      CheckTheModel();
    }
  }

private:
  enum class Role { kNone, kMain, kSecondary };
  struct Instance {
    Role role = Role::kNone;
    bool added = false; // the page's view add took, with the engine that lives
  };

  int Pick(int count) { return static_cast<int>(random_() % static_cast<uint32_t>(count)); }

  // A random live instance (0 when there is none), of the role if one is given.
  PP_Instance AnyInstance(const Role *role = nullptr) {
    std::vector<PP_Instance> ids;
    for (const auto &[id, instance] : live_) {
      if (!role || instance.role == *role)
        ids.push_back(id);
    }
    return ids.empty() ? 0 : ids[Pick(static_cast<int>(ids.size()))];
  }

  bool EngineLives() const { return served_ != 0; }
  bool Drawn(const Instance &instance) const { return EngineLives() && instance.added; }
  size_t DrawnViews() const {
    size_t views = 0;
    for (const auto &entry : live_)
      views += Drawn(entry.second);
    return views;
  }
  // The instance registered for the role: the latest one made, while it lives.
  PP_Instance Registered(Role role) const {
    auto found = registered_.find(role);
    return found == registered_.end() ? 0 : found->second;
  }

  std::string TakeStep() {
    switch (Pick(8)) {
    case 0:
    case 1:
      return live_.size() < 4 ? MakeInstance() : DestroyInstance();
    case 2:
      return DestroyInstance();
    case 3:
      return ChangeViewState(Pick(2) == 0);
    case 4:
      return LoseContext();
    case 5:
      return Resize();
    case 6:
      return Call();
    default:
      return DrawOn();
    }
  }

  std::string MakeInstance() {
    const Role roles[] = {Role::kMain, Role::kMain, Role::kSecondary, Role::kSecondary,
                          Role::kNone};
    const Role role = roles[Pick(5)];
    const PP_Instance id = next_id_++;
    Create(id, 160 + 40 * Pick(5), 120 + 30 * Pick(5));
    live_[id].role = role;
    switch (role) {
    case Role::kMain:
      Post(id, R"({"instance_type":"main","voip_path":"/data/path"})");
      served_ = id;
      registered_[role] = id;
      return "new main instance " + std::to_string(id);
    case Role::kSecondary:
      Post(id, R"({"instance_type":"secondary"})");
      registered_[role] = id;
      return "new secondary instance " + std::to_string(id);
    case Role::kNone:
      break;
    }
    // No role: the first message is refused.
    Post(id, R"({"instance_type":"Main"})");
    return "new instance " + std::to_string(id) + " without a role";
  }

  std::string DestroyInstance() {
    const PP_Instance id = AnyInstance();
    if (id == 0)
      return "nothing to destroy";
    const Role role = live_[id].role;
    Destroy(id);
    live_.erase(id);
    if (Registered(role) == id)
      registered_.erase(role);
    if (served_ == id) {
      served_ = 0;
      // The engine goes with its views: a later engine may add them again.
      for (auto &entry : live_)
        entry.second.added = false;
    }
    return "destroyed instance " + std::to_string(id);
  }

  // The page adds or removes the main or the secondary view, through any main instance.
  std::string ChangeViewState(bool add) {
    const Role main = Role::kMain;
    const PP_Instance sender = AnyInstance(&main);
    const Role role = Pick(2) == 0 ? Role::kMain : Role::kSecondary;
    const PP_Instance target = Registered(role);
    if (sender == 0)
      return "no main instance to change a view";
    const std::string command = std::string("voip_") + (role == main ? "main" : "secondary") +
                                "Window" + (add ? "Add" : "Remove");
    const int removed = TimesReceived("voip_viewRemoved");
    Post(sender,
         nlohmann::json::array({0, next_seq_++, nlohmann::json{{"command", command}}.dump()})
             .dump());
    std::string done = command + " through instance " + std::to_string(sender);
    if (target == 0)
      return done + ", no instance for it";
    Instance &instance = live_[target];
    if (add && EngineLives() && !instance.added) {
      instance.added = true;
    } else if (!add && instance.added) {
      instance.added = false;
      // The drawing side lets go of the view; the page hears of it through the served instance.
      EXPECT_TRUE(RunUntil([&] { return TimesReceived("voip_viewRemoved") > removed; }))
          << "the removal of instance " << target << "'s view ends";
    }
    return done;
  }

  std::string LoseContext() {
    const auto *client =
        static_cast<const PPP_Graphics3D_1_0 *>(PPP_GetInterface(PPP_GRAPHICS_3D_INTERFACE_1_0));
    const PP_Instance id = AnyInstance();
    const PP_Resource lost = id ? browser_.BoundContext(id) : 0;
    if (!client || lost == 0)
      return "no context to lose";
    const int shown = browser_.presenter().Presented(id);
    EXPECT_TRUE(browser_.LoseContext(id));
    client->Graphics3DContextLost(id);
    const bool drawn = Drawn(live_[id]);
    EXPECT_TRUE(RunUntil([&] {
      const PP_Resource bound = browser_.BoundContext(id);
      return bound != 0 && bound != lost && (!drawn || browser_.presenter().Presented(id) > shown);
    })) << "instance "
        << id << " has a new context" << (drawn ? " and draws into it" : "");
    return "lost the context of instance " + std::to_string(id);
  }

  std::string Resize() {
    const PP_Instance id = AnyInstance();
    if (id == 0)
      return "no instance to resize";
    const int width = 160 + 40 * Pick(5);
    const int height = 120 + 30 * Pick(5);
    ChangeView(id, width, height);
    if (Drawn(live_[id])) {
      EXPECT_TRUE(RunUntil([&] {
        const pepper_browser::Picture last = browser_.presenter().Last(id);
        return last.width == width && last.height == height;
      })) << "instance "
          << id << " draws at its new size";
    }
    return "resized instance " + std::to_string(id) + " to " + std::to_string(width) + "x" +
           std::to_string(height);
  }

  std::string Call() {
    const PP_Instance id = AnyInstance();
    if (id == 0)
      return "no instance to call";
    const int seq = next_seq_++;
    Post(id, nlohmann::json::array({1, seq, nlohmann::json{{"command", "voip_isMicMuted"}}.dump()})
                 .dump());
    switch (live_[id].role) {
    case Role::kMain:
      expected_replies_.push_back({id, seq,
                                   EngineLives() ? nlohmann::json{{"muted", false}}
                                                 : nlohmann::json{{"error", "no engine"}}});
      break;
    case Role::kNone:
      expected_replies_.push_back({id, seq, {{"error", "no engine"}}});
      break;
    case Role::kSecondary:
      break; // a secondary instance takes no calls
    }
    return "call " + std::to_string(seq) + " from instance " + std::to_string(id);
  }

  // Lets the drawing side show another picture of a drawn view.
  std::string DrawOn() {
    std::vector<PP_Instance> drawn;
    for (const auto &[id, instance] : live_) {
      if (Drawn(instance))
        drawn.push_back(id);
    }
    if (drawn.empty())
      return "no view drawn";
    const PP_Instance id = drawn[Pick(static_cast<int>(drawn.size()))];
    const int shown = browser_.presenter().Presented(id);
    EXPECT_TRUE(RunUntil([&] { return browser_.presenter().Presented(id) > shown; }))
        << "instance " << id << " draws on";
    return "drew instance " + std::to_string(id);
  }

  void CheckTheModel() {
    for (const auto &message : browser_.MessagesSince(messages_seen_)) {
      ++messages_seen_;
      const nlohmann::json envelope = nlohmann::json::parse(message.text, nullptr, false);
      if (envelope.is_array() && envelope.size() == 3 && envelope[0] == 2) {
        replies_.push_back({message.instance, envelope[1].get<int>(),
                            nlohmann::json::parse(envelope[2].get<std::string>(), nullptr, false)});
      }
    }
    EXPECT_EQ(expected_replies_, replies_);
    EXPECT_EQ(DrawnViews(), renderer_.Windows());
    EXPECT_EQ(0, renderer_.stops_failed);
  }

  std::mt19937 random_;
  std::map<PP_Instance, Instance> live_;
  std::map<Role, PP_Instance> registered_;
  PP_Instance served_ = 0; // the main instance the bridge serves
  PP_Instance next_id_ = 1;
  int next_seq_ = 1;
  std::vector<Reply> expected_replies_;
  std::vector<Reply> replies_;
  size_t messages_seen_ = 0;
};

#endif // TELVO_RANDOM_LIFETIMES_FIXTURE_H_
