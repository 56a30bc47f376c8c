/*
 * Hands out audio frames from a free list and takes them back, allocating only when the list runs
 * empty and deleting returned frames when it has grown too long. One lock covers the list and both
 * counters while frames move. Return frames before deleting the pool, which frees only those on
 * the list.
 */
#include "audio/voice_engine/memory_pool.h"

#include <new>

#include "media/audio_frame.h"

namespace webrtc {

MemoryPool *MemoryPool::CreateMemoryPool(int initial_size) {
  MemoryPool *pool = new (std::nothrow) MemoryPool(initial_size);
  if (pool == nullptr)
    return nullptr;
  if (!pool->CreateMemory(initial_size)) {
    delete pool;
    return nullptr;
  }
  return pool;
}

void MemoryPool::DeleteMemoryPool(MemoryPool *&pool) {
  if (pool == nullptr)
    return;
  {
    // The inner scope releases the lock before the pool, which owns it, is deleted.
    CriticalSectionScoped lock(pool->lock_.get());
    pool->terminating_ = true;
    for (AudioFrame *frame : pool->free_frames_)
      delete frame;
    pool->created_count_ -= static_cast<int32_t>(pool->free_frames_.size());
    pool->free_frames_.clear();
  }
  delete pool;
  pool = nullptr;
}

MemoryPool::MemoryPool(int initial_size)
    : lock_(CriticalSectionWrapper::CreateCriticalSection()), initial_size_(initial_size) {}

MemoryPool::~MemoryPool() {
  for (AudioFrame *frame : free_frames_)
    delete frame;
}

// Takes no lock itself: PopMemory calls it with the lock held, and CreateMemoryPool before anyone
// else has the pool.
bool MemoryPool::CreateMemory(int count) {
  for (int i = 0; i < count; ++i) {
    AudioFrame *frame = new (std::nothrow) AudioFrame();
    if (frame == nullptr)
      return false;
    free_frames_.push_back(frame);
    ++created_count_;
  }
  return true;
}

AudioFrame *MemoryPool::PopMemory() {
  CriticalSectionScoped lock(lock_.get());
  if (terminating_)
    return nullptr;
  if (free_frames_.empty() && !CreateMemory(initial_size_))
    return nullptr;
  if (free_frames_.empty())
    return nullptr;
  AudioFrame *frame = free_frames_.front();
  free_frames_.pop_front();
  ++outstanding_count_;
  return frame;
}

void MemoryPool::PushMemory(AudioFrame *frame) {
  if (frame == nullptr)
    return;
  CriticalSectionScoped lock(lock_.get());
  --outstanding_count_;
  // With an initial size of 4, a frame returned while 8 are free is still kept, making 9; the next
  // one is deleted.
  if (static_cast<int32_t>(free_frames_.size()) > 2 * initial_size_) {
    delete frame;
    --created_count_;
    return;
  }
  free_frames_.push_back(frame);
}

} // namespace webrtc
