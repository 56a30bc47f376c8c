/*
 * Keeps a table from peer name to frame sinks and delivers through it. OnVideoFrame holds gate_
 * shared for the whole delivery, the sinks' own code included, so a change under ExclusiveScope
 * waits for the deliveries under way. That is why a removed sink gets no frame once
 * RemoveFrameSink returns. t_delivering lets a change notice that its own thread is inside a
 * delivery, where waiting would never end.
 */
#include "render/pipeline/render_mgr.h"

#include <algorithm>
#include <cstdio>

namespace layout {
namespace {

// The managers whose delivery runs on this thread, innermost last.
thread_local std::vector<const RenderMgr *> t_delivering;

// Marks the thread as delivering for one manager until the scope ends. Marks nest, because a sink
// may hand a frame on to another manager.
class DeliveryMark {
public:
  explicit DeliveryMark(const RenderMgr *manager) { t_delivering.push_back(manager); }
  ~DeliveryMark() { t_delivering.pop_back(); }
  DeliveryMark(const DeliveryMark &) = delete;
  DeliveryMark &operator=(const DeliveryMark &) = delete;
};

class ExclusiveScope {
public:
  explicit ExclusiveScope(GateLock &gate) : gate_(gate) { gate_.LockExclusive(); }
  ~ExclusiveScope() { gate_.UnlockExclusive(); }
  ExclusiveScope(const ExclusiveScope &) = delete;
  ExclusiveScope &operator=(const ExclusiveScope &) = delete;

private:
  GateLock &gate_;
};

} // namespace

RenderMgr::~RenderMgr() = default;

bool RenderMgr::DeliveringOnThisThread() const {
  return std::find(t_delivering.begin(), t_delivering.end(), this) != t_delivering.end();
}

bool RenderMgr::AddFrameSink(const std::string &name, webrtc::ViEFrameCallback *sink) {
  if (DeliveringOnThisThread()) {
    std::fprintf(stderr, "RenderMgr: frame sink for \"%s\" added from inside a delivery; refused\n",
                 name.c_str());
    return false;
  }
  if (sink == nullptr) {
    return false;
  }
  ExclusiveScope exclusive(gate_);
  // A new name gets a null entry here, filled before the gate opens, so no delivery meets a null
  // one.
  std::unique_ptr<PeerSinks> &peer = peers_[name];
  if (!peer) {
    peer = std::make_unique<PeerSinks>();
  }
  if (std::find(peer->sinks.begin(), peer->sinks.end(), sink) == peer->sinks.end()) {
    peer->sinks.push_back(sink);
  }
  return true;
}

bool RenderMgr::RemoveFrameSink(const std::string &name, webrtc::ViEFrameCallback *sink) {
  if (DeliveringOnThisThread()) {
    std::fprintf(stderr,
                 "RenderMgr: frame sink for \"%s\" removed from inside a delivery; refused\n",
                 name.c_str());
    return false;
  }
  ExclusiveScope exclusive(gate_);
  auto found = peers_.find(name);
  if (found == peers_.end()) {
    return true;
  }
  std::vector<webrtc::ViEFrameCallback *> &sinks = found->second->sinks;
  auto position = std::find(sinks.begin(), sinks.end(), sink);
  if (position != sinks.end()) {
    sinks.erase(position);
  }
  // An entry goes with its last sink. OnVideoFrame depends on this: with an empty list its count -
  // 1 would wrap.
  if (sinks.empty()) {
    peers_.erase(found);
  }
  return true;
}

void RenderMgr::OnVideoFrame(const std::string &name, const webrtc::VideoFrame &frame) {
  GateLock::SharedScope shared(gate_);
  DeliveryMark mark(this);
  auto found = peers_.find(name);
  if (found == peers_.end()) {
    return;
  }
  PeerSinks &peer = *found->second;
  const size_t count = peer.sinks.size();
  if (count > 1) {
    std::lock_guard<std::mutex> copy_turn(peer.copy_lock);
    // Leaves out the last sink: of three, sinks 0 and 1 get copies. The lock is held across their
    // calls, as they read the shared copy buffer in place.
    for (size_t i = 0; i + 1 < count; ++i) {
      // A failed copy skips that sink; the others still get the frame.
      if (peer.copy.CopyFrame(frame) == 0) {
        peer.sinks[i]->DeliverFrame(peer.copy);
      }
    }
  }
  // The copy lock is released by now, so deliveries on two threads can be inside the last sink at
  // once.
  peer.sinks[count - 1]->DeliverFrame(frame);
}

} // namespace layout
