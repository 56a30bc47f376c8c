/*
 * Tells every connected signal when a receiver is copied or goes away, so neither side keeps a
 * stale pointer.
 */
#include "base/sigslot.h"

namespace sigslot {

has_slots::has_slots(const has_slots &other) {
  for (_signal_base *signal : other.senders_)
    signal->slot_duplicate(&other, this);
}

has_slots::~has_slots() { disconnect_all(); }

void has_slots::disconnect_all() {
  std::set<_signal_base *> senders;
  // Empties senders_ before any signal is called.
  senders.swap(senders_);
  for (_signal_base *signal : senders)
    signal->slot_disconnect(this);
}

} // namespace sigslot
