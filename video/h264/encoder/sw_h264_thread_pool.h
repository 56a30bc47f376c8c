// The worker pool that codes the slices of a picture: long-lived threads named "v.h264e.sw.N",
// each waiting on its own start event and signalling its own done event. Created and destroyed
// by the encoder's user; SwH264ThreadPoolRun is the configuration's run_jobs and runs on the
// encoding thread, one batch at a time.
#ifndef VIDEO_H264_ENCODER_SW_H264_THREAD_POOL_H_
#define VIDEO_H264_ENCODER_SW_H264_THREAD_POOL_H_

#include <cstdint>

#include "video/h264/encoder/sw_h264_encoder.h"

struct SwH264ThreadPool;

// A pool of `workers` started threads, or null when memory, an event or a thread could not be
// had (whatever was made is released).
SwH264ThreadPool *SwH264ThreadPoolCreate(int32_t workers);
// Runs the jobs, one per worker, and returns when all are done; jobs beyond the worker count run
// on the calling thread.
void SwH264ThreadPoolRun(void *pool, SwH264JobFunction function, void **jobs, int32_t count);
// Ends every worker and releases the pool; workers is the count it was created with.
void SwH264ThreadPoolDestroy(SwH264ThreadPool *pool, int32_t workers);

#endif // VIDEO_H264_ENCODER_SW_H264_THREAD_POOL_H_
