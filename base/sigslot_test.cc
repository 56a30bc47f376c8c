/*
 * Checks the signal and slot templates by letting receivers write each call into a shared log,
 * whose order is then compared with the expected one. The largest test has a slot change
 * connections, receivers or the signal itself in the middle of an emission, then emits again to
 * see the lasting effect. The others cover destruction order, double connections, copied receivers
 * and argument passing.
 */
#include "base/sigslot.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Log = std::vector<std::string>;

class Receiver : public sigslot::has_slots {
public:
  Receiver(std::string name, Log *log) : name_(std::move(name)), log_(log) {}

  void OnSignal(int value) {
    // Logged before the action runs, so the call is recorded even when the action destroys this
    // receiver; nothing here may use the object after the action.
    log_->push_back(name_ + ":" + std::to_string(value));
    if (action_)
      action_();
  }
  void set_action(std::function<void()> action) { action_ = std::move(action); }

private:
  std::string name_;
  Log *log_;
  std::function<void()> action_;
};

// Three receivers a, b, c connected in that order to one signal; while the signal is emitted,
// receiver b acts on the signal or the receivers.
struct EmissionCase {
  const char *name;
  // Takes the owning pointers by reference so that an action can destroy the signal or a receiver,
  // not just disconnect them.
  std::function<void(std::unique_ptr<sigslot::signal1<int>> &signal,
                     std::vector<std::unique_ptr<Receiver>> &receivers)>
      b_action;
  Log first_emission;
  Log second_emission; // after the first emission, if the signal still exists
};

TEST(SigslotTest, SlotsActingDuringEmissionStaySafe) {
  const std::vector<EmissionCase> cases = {
      {"nothing", nullptr, {"a:1", "b:1", "c:1"}, {"a:2", "b:2", "c:2"}},
      {"b disconnects itself",
       [](auto &signal, auto &receivers) { signal->disconnect(receivers[1].get()); },
       {"a:1", "b:1", "c:1"},
       {"a:2", "c:2"}},
      {"b disconnects the next receiver",
       [](auto &signal, auto &receivers) { signal->disconnect(receivers[2].get()); },
       {"a:1", "b:1"},
       {"a:2", "b:2"}},
      {"b disconnects the previous receiver",
       [](auto &signal, auto &receivers) { signal->disconnect(receivers[0].get()); },
       {"a:1", "b:1", "c:1"},
       {"b:2", "c:2"}},
      {"b disconnects everything",
       [](auto &signal, auto &) { signal->disconnect_all(); },
       {"a:1", "b:1"},
       {}},
      {"b destroys the next receiver",
       [](auto &, auto &receivers) { receivers[2].reset(); },
       {"a:1", "b:1"},
       {"a:2", "b:2"}},
      {"b destroys itself",
       [](auto &, auto &receivers) { receivers[1].reset(); },
       {"a:1", "b:1", "c:1"},
       {"a:2", "c:2"}},
      {"b destroys the signal", [](auto &signal, auto &) { signal.reset(); }, {"a:1", "b:1"}, {}},
      {"b connects c once more",
       [](auto &signal, auto &receivers) {
         // New connections go to the end of the list, which the running emission has not reached
         // yet, so c is called twice already for value 1.
         signal->connect(receivers[2].get(), &Receiver::OnSignal);
       },
       {"a:1", "b:1", "c:1", "c:1"},
       {"a:2", "b:2", "c:2", "c:2"}},
  };
  for (const EmissionCase &c : cases) {
    // Declared before the receivers, which hold a pointer to it and so have to be destroyed first.
    Log log;
    auto signal = std::make_unique<sigslot::signal1<int>>();
    std::vector<std::unique_ptr<Receiver>> receivers;
    for (const char *name : {"a", "b", "c"}) {
      receivers.push_back(std::make_unique<Receiver>(name, &log));
      signal->connect(receivers.back().get(), &Receiver::OnSignal);
    }
    // Limits the action to the first emission. Otherwise the case that connects c again would add
    // a third connection during the second one and log c:2 three times.
    bool acted = false;
    if (c.b_action) {
      receivers[1]->set_action([&, action = c.b_action] {
        if (acted)
          return;
        acted = true;
        action(signal, receivers);
      });
    }
    // While b runs, the emission already points at c. Disconnecting c moves that position to the
    // end, leaving a:1, b:1; disconnecting a does not touch it, so c:1 still follows.
    signal->emit(1);
    EXPECT_EQ(log, c.first_emission) << c.name;
    log.clear();
    // The pointer is null only in the case where b destroyed the signal; the log then stays empty,
    // as that case expects.
    if (signal)
      (*signal)(2);
    EXPECT_EQ(log, c.second_emission) << c.name;
  }
}

// Covers both directions: a dying receiver removes its connections from the signal, and a dying
// signal removes itself from the senders of its receivers.
TEST(SigslotTest, EitherSideMayBeDestroyedFirst) {
  Log log;
  auto signal = std::make_unique<sigslot::signal1<int>>();
  auto first = std::make_unique<Receiver>("first", &log);
  auto second = std::make_unique<Receiver>("second", &log);
  signal->connect(first.get(), &Receiver::OnSignal);
  signal->connect(second.get(), &Receiver::OnSignal);

  first.reset();
  signal->emit(1);
  EXPECT_EQ(log, Log({"second:1"}));

  // The receiver must not touch the destroyed signal when it goes (ASan watches).
  signal.reset();
  second.reset();
}

TEST(SigslotTest, TwoConnectionsOfOneReceiver) {
  Log log;
  sigslot::signal1<int> signal;
  {
    Receiver receiver("r", &log);
    signal.connect(&receiver, &Receiver::OnSignal);
    signal.connect(&receiver, &Receiver::OnSignal);
    signal.emit(1);
    EXPECT_EQ(log, Log({"r:1", "r:1"}));

    // Drops just the first of the two connections. The receiver stays registered with the signal,
    // since its destructor must still be able to remove the other one.
    signal.disconnect(&receiver);
    log.clear();
    signal.emit(2);
    EXPECT_EQ(log, Log({"r:2"}));
  }
  // The receiver left its scope with one connection remaining, and its destructor took that one
  // away.
  EXPECT_TRUE(signal.is_empty());
}

TEST(SigslotTest, CopiedReceiverIsConnectedToTheSameSignals) {
  Log log;
  sigslot::signal1<int> signal;
  Receiver original("r", &log);
  signal.connect(&original, &Receiver::OnSignal);
  {
    // The implicit copy constructor copies the has_slots base, which makes the connection. Name
    // and log are copied as well, so both receivers write the same text.
    Receiver copy(original);
    signal.emit(1);
    EXPECT_EQ(log, Log({"r:1", "r:1"}));
  }
  log.clear();
  signal.emit(2);
  EXPECT_EQ(log, Log({"r:2"}));
}

class Base : public sigslot::has_slots {
public:
  void OnEvent(int a, const std::string &b, double c, char d) {
    text = std::to_string(a) + b + std::to_string(static_cast<int>(c)) + d;
  }
  void OnNothing() { ++count; }
  std::string text;
  int count = 0;
};
// Adds nothing of its own: it exists to connect slots that are declared in a base class.
class Derived : public Base {};

TEST(SigslotTest, ArgumentsReachTheSlotAndBaseMembersConnect) {
  Derived receiver;
  sigslot::signal4<int, const std::string &, double, char> signal4;
  sigslot::signal0<> signal0;
  // The receiver alone decides the connection's type, Derived; the pointer to a Base member then
  // converts to it. Deducing from both arguments would conflict.
  signal4.connect(&receiver, &Base::OnEvent);
  signal0.connect(&receiver, &Derived::OnNothing);
  signal4(7, "x", 3.0, 'z');
  signal0();
  signal0();
  // The parts are 7, x, 3.0 cut to 3, and z appended as a character rather than as a number.
  EXPECT_EQ(receiver.text, "7x3z");
  EXPECT_EQ(receiver.count, 2);

  sigslot::signal0<> empty;
  empty(); // nothing connected: nothing happens
}

} // namespace
