// Single-threaded signals and slots. A receiver derives from sigslot::has_slots and connects its
// member functions to a signal; emitting the signal calls them in connection order. Either side
// may be destroyed first, and a slot may disconnect anything or destroy the signal while it is
// being emitted. A signal and its receivers live on one thread.
#ifndef BASE_SIGSLOT_H_
#define BASE_SIGSLOT_H_

#include <list>
#include <memory>
#include <set>

namespace sigslot {

// The only lock policy: signals never cross threads (messages do), so nothing is locked.
class single_threaded {};

class _signal_base;

template <class T> struct _non_deduced { using type = T; };

class has_slots {
public:
  has_slots() = default;
  // The copy is connected to every signal the original is connected to.
  has_slots(const has_slots &other);
  has_slots &operator=(const has_slots &) = delete;
  virtual ~has_slots();

  void disconnect_all();

private:
  friend class _signal_base;
  std::set<_signal_base *> senders_;
};

class _signal_base {
public:
  virtual ~_signal_base() = default;
  // Called by a receiver that goes away: drops every connection to it.
  virtual void slot_disconnect(has_slots *receiver) = 0;
  // Called when a receiver is copied: connects the copy wherever the original is connected.
  virtual void slot_duplicate(const has_slots *original, has_slots *copy) = 0;

protected:
  void register_receiver(has_slots *receiver) { receiver->senders_.insert(this); }
  void forget_receiver(has_slots *receiver) { receiver->senders_.erase(this); }
};

template <class... Args> class _connection_base {
public:
  virtual ~_connection_base() = default;
  virtual has_slots *getdest() const = 0;
  virtual void emit(Args... args) = 0;
  // The same member function on another receiver of the same type.
  virtual std::unique_ptr<_connection_base> duplicate(has_slots *new_receiver) const = 0;
};

// Keeps the receiver as has_slots and casts only when calling: a copy is connected while its own
// constructor still runs, before it is a dest_type.
template <class dest_type, class... Args> class _connection : public _connection_base<Args...> {
public:
  using member_function = void (dest_type::*)(Args...);

  _connection(has_slots *receiver, member_function function)
      : receiver_(receiver), function_(function) {}

  has_slots *getdest() const override { return receiver_; }
  void emit(Args... args) override { (static_cast<dest_type *>(receiver_)->*function_)(args...); }
  std::unique_ptr<_connection_base<Args...>> duplicate(has_slots *new_receiver) const override {
    return std::make_unique<_connection>(new_receiver, function_);
  }

private:
  has_slots *receiver_;
  member_function function_;
};

template <class mt_policy, class... Args> class _signal : public _signal_base {
public:
  _signal() = default;
  _signal(const _signal &) = delete;
  _signal &operator=(const _signal &) = delete;
  ~_signal() override {
    disconnect_all();
    for (Emission *emission = emitting_; emission; emission = emission->outer)
      emission->signal_destroyed = true;
  }

  // Connecting the same function twice makes two connections, both called on each emission.
  // The function may be a member of a base class of the receiver.
  template <class dest_type>
  void connect(dest_type *receiver,
               typename _non_deduced<void (dest_type::*)(Args...)>::type function) {
    connections_.push_back(std::make_unique<_connection<dest_type, Args...>>(receiver, function));
    register_receiver(receiver);
  }

  // Drops the first connection to `receiver`.
  void disconnect(has_slots *receiver) {
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
      if ((*it)->getdest() == receiver) {
        erase(it);
        if (!is_connected_to(receiver))
          forget_receiver(receiver);
        return;
      }
    }
  }

  void disconnect_all() {
    while (!connections_.empty()) {
      forget_receiver(connections_.front()->getdest());
      erase(connections_.begin());
    }
  }

  bool is_empty() const { return connections_.empty(); }

  void emit(Args... args) {
    Emission emission{connections_.begin(), false, emitting_};
    emitting_ = &emission;
    while (emission.next != connections_.end()) {
      // Step past the connection before calling it: the slot may erase it.
      _connection_base<Args...> *current = (emission.next++)->get();
      current->emit(args...);
      if (emission.signal_destroyed)
        return;
    }
    emitting_ = emission.outer;
  }
  void operator()(Args... args) { emit(args...); }

  void slot_disconnect(has_slots *receiver) override {
    for (auto it = connections_.begin(); it != connections_.end();) {
      if ((*it)->getdest() == receiver)
        it = erase(it);
      else
        ++it;
    }
  }

  void slot_duplicate(const has_slots *original, has_slots *copy) override {
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
      if ((*it)->getdest() == original)
        connections_.push_back((*it)->duplicate(copy));
    }
    register_receiver(copy);
  }

private:
  using connection_list = std::list<std::unique_ptr<_connection_base<Args...>>>;

  // One running emission (emissions nest when a slot emits the same signal again).
  struct Emission {
    typename connection_list::iterator next;
    bool signal_destroyed;
    Emission *outer;
  };

  bool is_connected_to(const has_slots *receiver) const {
    for (const auto &connection : connections_) {
      if (connection->getdest() == receiver)
        return true;
    }
    return false;
  }

  // Erases one connection, moving every running emission that would call it next past it.
  typename connection_list::iterator erase(typename connection_list::iterator it) {
    for (Emission *emission = emitting_; emission; emission = emission->outer) {
      if (emission->next == it)
        ++emission->next;
    }
    return connections_.erase(it);
  }

  connection_list connections_;
  Emission *emitting_ = nullptr;
};

template <class mt_policy = single_threaded> using signal0 = _signal<mt_policy>;
template <class A1, class mt_policy = single_threaded> using signal1 = _signal<mt_policy, A1>;
template <class A1, class A2, class mt_policy = single_threaded>
using signal2 = _signal<mt_policy, A1, A2>;
template <class A1, class A2, class A3, class mt_policy = single_threaded>
using signal3 = _signal<mt_policy, A1, A2, A3>;
template <class A1, class A2, class A3, class A4, class mt_policy = single_threaded>
using signal4 = _signal<mt_policy, A1, A2, A3, A4>;

} // namespace sigslot

#endif // BASE_SIGSLOT_H_
