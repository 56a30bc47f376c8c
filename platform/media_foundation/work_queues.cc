#include "platform/media_foundation/work_queues.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/media_foundation/attribute_store.h"

namespace media_foundation {
namespace {

class AsyncResult : public ComObject<IMFAsyncResult> {
public:
  explicit AsyncResult(IUnknown *state) : state_(state) {
    if (state_ != nullptr)
      state_->AddRef();
  }
  ~AsyncResult() {
    if (state_ != nullptr)
      state_->Release();
  }
  HRESULT GetState(IUnknown **state) override {
    if (state_ == nullptr)
      return E_POINTER;
    state_->AddRef();
    *state = state_;
    return S_OK;
  }
  HRESULT GetStatus() override { return status_; }
  HRESULT SetStatus(HRESULT status) override {
    status_ = status;
    return S_OK;
  }
  IUnknown *GetStateNoAddRef() override { return state_; }

private:
  IUnknown *state_;
  HRESULT status_ = S_OK;
};

void Invoke(IMFAsyncCallback *callback, IUnknown *state) {
  AsyncResult *result = new AsyncResult(state);
  callback->Invoke(result);
  result->Release();
}

class SerialQueue {
public:
  SerialQueue() : thread_(&SerialQueue::Run, this) {}
  ~SerialQueue() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      closing_ = true;
    }
    wake_.notify_all();
    // Unlocked from one of its own items: the thread ends after that item.
    if (thread_.get_id() == std::this_thread::get_id())
      thread_.detach();
    else
      thread_.join();
    for (auto &item : items_)
      Drop(item);
  }
  void Put(IMFAsyncCallback *callback, IUnknown *state) {
    callback->AddRef();
    if (state != nullptr)
      state->AddRef();
    {
      std::lock_guard<std::mutex> hold(lock_);
      items_.push_back({callback, state});
    }
    wake_.notify_all();
  }

private:
  struct Item {
    IMFAsyncCallback *callback;
    IUnknown *state;
  };
  static void Drop(const Item &item) {
    item.callback->Release();
    if (item.state != nullptr)
      item.state->Release();
  }
  void Run() {
    for (;;) {
      Item item;
      {
        std::unique_lock<std::mutex> hold(lock_);
        wake_.wait(hold, [this] { return closing_ || !items_.empty(); });
        if (closing_)
          return;
        item = items_.front();
        items_.pop_front();
      }
      Invoke(item.callback, item.state);
      Drop(item);
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<Item> items_;
  bool closing_ = false;
  std::thread thread_;
};

std::mutex &QueuesLock() {
  static std::mutex lock;
  return lock;
}
std::map<DWORD, std::shared_ptr<SerialQueue>> &Queues() {
  static std::map<DWORD, std::shared_ptr<SerialQueue>> queues;
  return queues;
}

// The queue allocated as `queue` (and no longer allocated when `release`), or null.
std::shared_ptr<SerialQueue> FindQueue(DWORD queue, bool release) {
  std::lock_guard<std::mutex> hold(QueuesLock());
  auto found = Queues().find(queue);
  if (found == Queues().end())
    return nullptr;
  std::shared_ptr<SerialQueue> target = found->second;
  if (release)
    Queues().erase(found);
  return target;
}

class EventQueue : public ComObject<IMFMediaEventQueue> {
public:
  HRESULT GetEvent(DWORD, IMFMediaEvent **event) override {
    if (event == nullptr)
      return E_POINTER;
    std::unique_lock<std::mutex> hold(lock_);
    arrived_.wait(hold, [this] { return shut_down_ || !events_.empty(); });
    if (shut_down_)
      return MF_E_SHUTDOWN;
    *event = events_.front();
    events_.pop_front();
    return S_OK;
  }
  HRESULT BeginGetEvent(IMFAsyncCallback *callback, IUnknown *state) override {
    if (callback == nullptr)
      return E_POINTER;
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (shut_down_)
        return MF_E_SHUTDOWN;
    }
    RunDetached(callback, state);
    return S_OK;
  }
  HRESULT EndGetEvent(IMFAsyncResult *, IMFMediaEvent **event) override {
    return GetEvent(0, event);
  }
  HRESULT QueueEvent(IMFMediaEvent *event) override {
    if (event == nullptr)
      return E_POINTER;
    std::lock_guard<std::mutex> hold(lock_);
    if (shut_down_)
      return MF_E_SHUTDOWN;
    event->AddRef();
    events_.push_back(event);
    arrived_.notify_all();
    return S_OK;
  }
  HRESULT QueueEventParamVar(MediaEventType type, const GUID &extended, HRESULT status,
                             const PROPVARIANT *value) override {
    MediaEvent *event = new MediaEvent(type, extended, status, value);
    const HRESULT hr = QueueEvent(event);
    event->Release();
    return hr;
  }
  HRESULT QueueEventParamUnk(MediaEventType type, const GUID &extended, HRESULT status,
                             IUnknown *) override {
    return QueueEventParamVar(type, extended, status, nullptr);
  }
  HRESULT Shutdown() override {
    std::lock_guard<std::mutex> hold(lock_);
    shut_down_ = true;
    for (IMFMediaEvent *event : events_)
      event->Release();
    events_.clear();
    arrived_.notify_all();
    return S_OK;
  }

private:
  std::mutex lock_;
  std::condition_variable arrived_;
  std::deque<IMFMediaEvent *> events_;
  bool shut_down_ = false;
};

} // namespace

HRESULT AllocateSerialWorkQueue(DWORD, DWORD *queue) {
  if (queue == nullptr)
    return E_POINTER;
  static DWORD next_id = 0x100;
  std::lock_guard<std::mutex> hold(QueuesLock());
  *queue = next_id++;
  Queues()[*queue] = std::make_shared<SerialQueue>();
  return S_OK;
}

HRESULT PutWorkItem(DWORD queue, LONG, IMFAsyncCallback *callback, IUnknown *state) {
  if (callback == nullptr)
    return E_POINTER;
  const std::shared_ptr<SerialQueue> target = FindQueue(queue, false);
  if (target == nullptr)
    return E_INVALIDARG;
  target->Put(callback, state);
  return S_OK;
}

HRESULT UnlockWorkQueue(DWORD queue) {
  if (FindQueue(queue, true) == nullptr)
    return E_INVALIDARG;
  return S_OK; // the queue's thread ends when the last holder lets go
}

HRESULT CreateEventQueue(IMFMediaEventQueue **queue) {
  if (queue == nullptr)
    return E_POINTER;
  *queue = new EventQueue();
  return S_OK;
}

void RunDetached(IMFAsyncCallback *callback, IUnknown *state) {
  callback->AddRef();
  if (state != nullptr)
    state->AddRef();
  std::thread([callback, state] {
    Invoke(callback, state);
    callback->Release();
    if (state != nullptr)
      state->Release();
  }).detach();
}

} // namespace media_foundation
