// Serial work queues (one thread each, items run in order), the asynchronous result passed to
// each item's callback, and the media event queue with blocking and asynchronous reads. Any
// thread; unlocking a queue waits for the item in progress.
#ifndef PLATFORM_MEDIA_FOUNDATION_WORK_QUEUES_H_
#define PLATFORM_MEDIA_FOUNDATION_WORK_QUEUES_H_

#include "platform/media_foundation/mfapi.h"

namespace media_foundation {

HRESULT AllocateSerialWorkQueue(DWORD parent_queue, DWORD *queue);
HRESULT PutWorkItem(DWORD queue, LONG priority, IMFAsyncCallback *callback, IUnknown *state);
HRESULT UnlockWorkQueue(DWORD queue);
HRESULT CreateEventQueue(IMFMediaEventQueue **queue);
// Runs `callback` on a thread of its own with `state`, for the event queue's asynchronous reads.
void RunDetached(IMFAsyncCallback *callback, IUnknown *state);

} // namespace media_foundation

#endif // PLATFORM_MEDIA_FOUNDATION_WORK_QUEUES_H_
