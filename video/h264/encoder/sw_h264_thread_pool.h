// The worker pool that codes the slices of a picture: long-lived threads named "v.h264e.sw.N",
// each waiting on its own start event and signalling its own done event, and the encoding thread
// itself, which codes slices too instead of idling while the workers run. Created and
// destroyed by the encoder's user; SwH264ThreadPoolRun is the configuration's run_jobs and runs on
// the encoding thread, one batch at a time.
#ifndef VIDEO_H264_ENCODER_SW_H264_THREAD_POOL_H_
#define VIDEO_H264_ENCODER_SW_H264_THREAD_POOL_H_

#include <cstdint>

#include "video/h264/encoder/sw_h264_encoder.h"

struct SwH264ThreadPool;

// A pool for batches of `threads` (2 or more) jobs at once: threads - 1 started workers and the
// calling thread; null when memory, an event or a thread could not be had (whatever was made is
// released).
SwH264ThreadPool *SwH264ThreadPoolCreate(int32_t threads);
// Runs the jobs and returns when all are done, on up to count - 1 workers and the calling thread:
// each takes the next job not yet started whenever it comes free, so the jobs of a worker that
// wakes late go to the others.
void SwH264ThreadPoolRun(void *pool, SwH264JobFunction function, void **jobs, int32_t count);
// Ends every worker and releases the pool; threads is the count it was created with.
void SwH264ThreadPoolDestroy(SwH264ThreadPool *pool, int32_t threads);

#endif // VIDEO_H264_ENCODER_SW_H264_THREAD_POOL_H_
