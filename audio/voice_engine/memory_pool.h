// A pool of reusable audio frames for the conference mixer, so that the steady state allocates
// nothing. Its own lock lets frames come and go from any thread.
#ifndef AUDIO_VOICE_ENGINE_MEMORY_POOL_H_
#define AUDIO_VOICE_ENGINE_MEMORY_POOL_H_

#include <cstdint>
#include <list>
#include <memory>

#include "base/critical_section_wrapper.h"

namespace webrtc {

class AudioFrame;

class MemoryPool {
public:
  // Null when a frame cannot be allocated.
  static MemoryPool *CreateMemoryPool(int initial_size);
  static void DeleteMemoryPool(MemoryPool *&pool);

  // A free frame, growing the pool by the initial size when none is left; null when
  // terminating or when growing fails.
  AudioFrame *PopMemory();
  // Null is ignored; frames beyond twice the initial size of free ones are deleted.
  void PushMemory(AudioFrame *frame);

  int32_t OutstandingCount() const { return outstanding_count_; }
  int32_t CreatedCount() const { return created_count_; }

private:
  explicit MemoryPool(int initial_size);
  ~MemoryPool();
  bool CreateMemory(int count);

  const std::unique_ptr<CriticalSectionWrapper> lock_;
  bool terminating_ = false;
  std::list<AudioFrame *> free_frames_;
  const int32_t initial_size_;
  int32_t created_count_ = 0;
  int32_t outstanding_count_ = 0;
};

} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_MEMORY_POOL_H_
