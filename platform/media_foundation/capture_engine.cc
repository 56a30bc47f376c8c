/*
 * Runs a camera preview through Media Foundation style objects. Calls on CaptureEngine that take
 * time become tasks for one worker thread, which opens the camera, starts and stops streaming and
 * reports each outcome to the callback. While streaming, the camera's callback puts its newest
 * picture into a one-picture slot, and a pump thread takes it out each time the stream sink
 * requests a sample. EngineSource and PreviewSink are thin children that keep the engine alive and
 * pass it the chosen format and the custom sink; both must be set before a preview can start.
 */
#include "platform/media_foundation/capture_engine.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/com/string_conversion.h"
#include "platform/media_foundation/attribute_store.h"
#include "platform/video_source/video_device_list.h"

namespace media_foundation {
namespace {

using video_source::PixelFormat;
using video_source::VideoFormat;

// The engine's own event that ends its sample pump.
constexpr GUID kPumpEnd = {
    0x3b9f1c2e, 0x77a4, 0x4e0b, {0x9a, 0x61, 0x2d, 0x5c, 0x0e, 0x84, 0x19, 0xf3}};

struct SubtypeOfFormat {
  PixelFormat format;
  GUID subtype;
};
// Used in both directions: to describe a camera format as a media type and to recognise the format
// in a type that comes back. A pixel format needs a row here to be selectable.
const SubtypeOfFormat kSubtypes[] = {
    {PixelFormat::kNV12, MFVideoFormat_NV12},
    {PixelFormat::kI420, MFVideoFormat_I420},
    {PixelFormat::kYUY2, MFVideoFormat_YUY2},
    {PixelFormat::kRGB24, MFVideoFormat_RGB24},
    {PixelFormat::kMJPEG, MFVideoFormat_MJPG},
    {PixelFormat::kUYVY, MFVideoSubtype(MFFourCC('U', 'Y', 'V', 'Y'))},
};

// A pixel format without a row in the table gives GUID_NULL.
GUID SubtypeOf(PixelFormat format) {
  for (const auto &entry : kSubtypes)
    if (entry.format == format)
      return entry.subtype;
  return GUID_NULL;
}

// The caller owns the returned type. The rate is written as a whole number over 1, so 30 frames
// per second becomes 30/1.
IMFMediaType *MediaTypeOf(const VideoFormat &format) {
  MediaType *type = new MediaType();
  type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
  type->SetGUID(MF_MT_SUBTYPE, SubtypeOf(format.pixel_format));
  MFSetAttributeSize(type, MF_MT_FRAME_SIZE, static_cast<UINT32>(format.width),
                     static_cast<UINT32>(format.height));
  MFSetAttributeRatio(type, MF_MT_FRAME_RATE, static_cast<UINT32>(format.fps), 1);
  MFSetAttributeRatio(type, MF_MT_PIXEL_ASPECT_RATIO, 1, 1);
  return type;
}

// The offered format a media type names, or -1; `fps` gets the type's rate.
int FormatIndexOf(const std::vector<VideoFormat> &formats, IMFMediaType *type, int *fps) {
  GUID subtype = GUID_NULL;
  UINT32 width = 0, height = 0, numerator = 0, denominator = 0;
  // Subtype and frame size are required; a type without either matches nothing. The frame rate is
  // optional.
  if (type == nullptr || FAILED(type->GetGUID(MF_MT_SUBTYPE, &subtype)) ||
      FAILED(MFGetAttributeSize(type, MF_MT_FRAME_SIZE, &width, &height)))
    return -1;
  for (size_t i = 0; i < formats.size(); ++i)
    if (SubtypeOf(formats[i].pixel_format) == subtype &&
        static_cast<UINT32>(formats[i].width) == width &&
        static_cast<UINT32>(formats[i].height) == height) {
      *fps = formats[i].fps;
      // The type may lower the camera's rate but not raise it. With 60 offered, 30/1 gives 30,
      // 30000/1001 gives 29 by whole division, and 120/1 stays at 60. A rate below one, such as
      // 1/2, divides to 0 and is ignored, as is a zero denominator.
      if (SUCCEEDED(MFGetAttributeRatio(type, MF_MT_FRAME_RATE, &numerator, &denominator)) &&
          denominator != 0 && numerator / denominator > 0 &&
          static_cast<int>(numerator / denominator) < formats[i].fps)
        *fps = static_cast<int>(numerator / denominator);
      return static_cast<int>(i);
    }
  return -1;
}

// Bytes from the start of one row to the next, used as the pitch of the frame's buffer.
size_t RowBytes(const VideoFormat &format) {
  switch (format.pixel_format) {
  case PixelFormat::kYUY2:
  case PixelFormat::kUYVY:
    // These formats pack two pixels into four bytes, so an odd width is rounded up to a whole
    // pair: 641 pixels make 321 pairs and 1284 bytes.
    return static_cast<size_t>((format.width + 1) / 2) * 4;
  case PixelFormat::kRGB24:
    // Rows are packed with no padding to a four-byte boundary: 641 pixels take 1923 bytes.
    return static_cast<size_t>(format.width) * 3;
  default:
    // For NV12 and I420 this is the row of the first plane, with one brightness byte per pixel.
    return static_cast<size_t>(format.width);
  }
}

// Holds one picture and shows it both as a flat buffer and as a two-dimensional one. It inherits
// IUnknown twice, once through each interface, so one reference count here serves both sides.
class FrameBuffer : public IMFMediaBuffer, public IMF2DBuffer2 {
public:
  FrameBuffer(std::vector<uint8_t> bytes, LONG pitch) : bytes_(std::move(bytes)), pitch_(pitch) {}
  HRESULT QueryInterface(const IID &iid, void **out) override {
    if (out == nullptr)
      return E_POINTER;
    // IUnknown is answered from the IMFMediaBuffer side whichever interface is asked, because COM
    // compares objects by that pointer.
    if (iid == IID_IUnknown || iid == IMFMediaBuffer::kIid)
      *out = static_cast<IMFMediaBuffer *>(this);
    else if (iid == IMF2DBuffer::kIid || iid == IMF2DBuffer2::kIid)
      *out = static_cast<IMF2DBuffer2 *>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  uint32_t AddRef() override { return ++references_; }
  uint32_t Release() override {
    // The count is kept in a local because the object, and references_ with it, is gone after the
    // delete.
    const uint32_t left = --references_;
    if (left == 0)
      delete this;
    return left;
  }
  HRESULT Lock(BYTE **buffer, DWORD *max_length, DWORD *current_length) override {
    *buffer = bytes_.data();
    // Both lengths are optional and equal, since the vector is exactly as large as the picture.
    if (max_length != nullptr)
      *max_length = static_cast<DWORD>(bytes_.size());
    if (current_length != nullptr)
      *current_length = static_cast<DWORD>(bytes_.size());
    return S_OK;
  }
  // Nothing to undo: the bytes stay at one address for the buffer's whole life, and locking does
  // not exclude other readers.
  HRESULT Unlock() override { return S_OK; }
  HRESULT GetCurrentLength(DWORD *length) override {
    *length = static_cast<DWORD>(bytes_.size());
    return S_OK;
  }
  HRESULT Lock2D(BYTE **scanline0, LONG *pitch) override {
    *scanline0 = bytes_.data();
    *pitch = pitch_;
    return S_OK;
  }
  HRESULT Unlock2D() override { return S_OK; }
  HRESULT Lock2DSize(MF2DBuffer_LockFlags, BYTE **scanline0, LONG *pitch, BYTE **buffer_start,
                     DWORD *buffer_length) override {
    *scanline0 = bytes_.data();
    *pitch = pitch_;
    // The first row is also the start of the memory, because the rows are stored from the top with
    // a positive pitch.
    if (buffer_start != nullptr)
      *buffer_start = bytes_.data();
    if (buffer_length != nullptr)
      *buffer_length = static_cast<DWORD>(bytes_.size());
    return S_OK;
  }

private:
  ~FrameBuffer() = default;
  // Starts at one, the reference that belongs to whoever created the buffer.
  std::atomic<uint32_t> references_{1};
  std::vector<uint8_t> bytes_;
  LONG pitch_;
};

class CameraSample : public AttributeStore<IMFSample> {
public:
  // Takes over the creator's reference to the buffer without adding one; the destructor gives it
  // back.
  explicit CameraSample(FrameBuffer *buffer) : buffer_(buffer) {}
  HRESULT GetBufferByIndex(DWORD index, IMFMediaBuffer **buffer) override {
    if (index != 0 || buffer == nullptr)
      return E_INVALIDARG;
    // The caller gets its own reference, so the buffer can outlive the sample.
    buffer_->AddRef();
    *buffer = buffer_;
    return S_OK;
  }
  HRESULT GetBufferCount(DWORD *count) override {
    *count = 1;
    return S_OK;
  }

private:
  ~CameraSample() override { buffer_->Release(); }
  FrameBuffer *buffer_;
};

// Has no running time of its own: it only passes start and stop on to the registered sinks, with a
// system time of 0. The sink list has no lock, and a sink must not add or remove entries from
// inside a notification, as that would invalidate the loop.
class PresentationClock : public ComObject<IMFPresentationClock> {
public:
  ~PresentationClock() {
    for (IMFClockStateSink *sink : sinks_)
      sink->Release();
  }
  HRESULT AddClockStateSink(IMFClockStateSink *sink) override {
    if (sink == nullptr)
      return E_POINTER;
    // The clock holds a reference until the sink is removed or the clock is destroyed.
    sink->AddRef();
    sinks_.push_back(sink);
    return S_OK;
  }
  HRESULT RemoveClockStateSink(IMFClockStateSink *sink) override {
    for (auto it = sinks_.begin(); it != sinks_.end(); ++it)
      if (*it == sink) {
        (*it)->Release();
        sinks_.erase(it);
        return S_OK;
      }
    return S_FALSE;
  }
  HRESULT Start(int64_t offset) override {
    HRESULT result = S_OK;
    // Each sink is told even if an earlier one failed. With several failures the last one is
    // returned.
    for (IMFClockStateSink *sink : sinks_) {
      const HRESULT hr = sink->OnClockStart(0, offset);
      if (FAILED(hr))
        result = hr;
    }
    return result;
  }
  HRESULT Stop() override {
    for (IMFClockStateSink *sink : sinks_)
      sink->OnClockStop(0);
    return S_OK;
  }

private:
  std::vector<IMFClockStateSink *> sinks_;
};

class CaptureEngine;

// Offers the camera's formats as media types and passes the choice back to the engine. The stream
// number is ignored, as there is a single video stream.
class EngineSource : public ComObject<IMFCaptureSource> {
public:
  explicit EngineSource(CaptureEngine *engine);
  ~EngineSource();
  HRESULT GetAvailableDeviceMediaType(DWORD stream, DWORD index, IMFMediaType **type) override;
  HRESULT SetCurrentDeviceMediaType(DWORD stream, IMFMediaType *type) override;

private:
  CaptureEngine *engine_;
};

class PreviewSink : public ComObject<IMFCapturePreviewSink> {
public:
  explicit PreviewSink(CaptureEngine *engine);
  ~PreviewSink();
  HRESULT QueryInterface(const IID &iid, void **out) override {
    // GetSink hands this object out as an IMFCaptureSink, so it answers that id as well as the
    // derived interface's.
    if (out != nullptr && iid == IMFCaptureSink::kIid) {
      AddRef();
      *out = static_cast<IMFCaptureSink *>(this);
      return S_OK;
    }
    return ComObject<IMFCapturePreviewSink>::QueryInterface(iid, out);
  }
  HRESULT AddStream(DWORD, IMFMediaType *type, IMFAttributes *, DWORD *sink_stream) override;
  HRESULT SetCustomSink(IMFMediaSink *sink) override;

private:
  CaptureEngine *engine_;
};

class CaptureEngine : public ComObject<IMFCaptureEngine> {
public:
  // The worker starts at once and waits for tasks, so it may run before this constructor returns.
  CaptureEngine() : worker_(&CaptureEngine::Work, this) {}
  ~CaptureEngine() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      closing_ = true;
    }
    wake_.notify_all();
    // The worker leaves only when the queue is empty, so tasks posted earlier still run and still
    // notify the callback. Streaming is stopped after the join, when no task can start it again,
    // and the callback is released last of the two.
    worker_.join();
    StopStreaming();
    if (callback_ != nullptr)
      callback_->Release();
    if (custom_sink_ != nullptr)
      custom_sink_->Release();
    if (chosen_type_ != nullptr)
      chosen_type_->Release();
  }

  HRESULT Initialize(IMFCaptureEngineOnEventCallback *callback, IMFAttributes *, IUnknown *,
                     IUnknown *video_source) override {
    // The attributes and the audio source are ignored; the video source must be an activation
    // object carrying the symbolic link.
    if (callback == nullptr || video_source == nullptr)
      return E_POINTER;
    void *activate_pointer = nullptr;
    if (FAILED(video_source->QueryInterface(IMFActivate::kIid, &activate_pointer)))
      return E_INVALIDARG;
    IMFActivate *activate = static_cast<IMFActivate *>(activate_pointer);
    std::wstring link;
    const HRESULT hr =
        activate->GetString(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_SYMBOLIC_LINK, &link);
    activate->Release();
    if (FAILED(hr))
      return hr;
    // Stored before the task is posted, because the worker reports through callback_ as soon as
    // the task ends.
    callback->AddRef();
    callback_ = callback;
    const std::string path = Utf8FromWide(link);
    // Listing and opening devices happens on the worker. S_OK from Initialize means only that the
    // request was queued; an unknown path arrives later as MF_CAPTURE_ENGINE_ERROR with
    // E_INVALIDARG.
    Post([this, path] {
      bool found = false;
      for (const auto &entry : video_source::ListVideoDevices())
        if (!found && entry.path == path) {
          found = true;
          entry_ = entry;
          source_ = video_source::OpenVideoSource(entry);
          formats_ = source_->Formats();
        }
      Notify(found ? MF_CAPTURE_ENGINE_INITIALIZED : MF_CAPTURE_ENGINE_ERROR,
             found ? S_OK : E_INVALIDARG);
    });
    return S_OK;
  }

  HRESULT StartPreview() override {
    // The result of the start is delivered as an event, so the caller has to wait for it instead
    // of relying on the return value.
    Post([this] {
      const HRESULT hr = BeginPreview();
      Notify(SUCCEEDED(hr) ? MF_CAPTURE_ENGINE_PREVIEW_STARTED : MF_CAPTURE_ENGINE_ERROR, hr);
    });
    return S_OK;
  }

  HRESULT StopPreview() override {
    // Stopping runs on the worker after any start queued earlier. The stopped event is sent even
    // if nothing was streaming.
    Post([this] {
      StopStreaming();
      Notify(MF_CAPTURE_ENGINE_PREVIEW_STOPPED, S_OK);
    });
    return S_OK;
  }

  HRESULT GetSink(MF_CAPTURE_ENGINE_SINK_TYPE type, IMFCaptureSink **sink) override {
    if (sink == nullptr)
      return E_POINTER;
    // Record and photo sinks are refused. Each preview call makes a new object, but they all set
    // the one custom sink of this engine.
    if (type != MF_CAPTURE_ENGINE_SINK_TYPE_PREVIEW)
      return E_NOTIMPL;
    *sink = new PreviewSink(this);
    return S_OK;
  }

  HRESULT GetSource(IMFCaptureSource **source) override {
    if (source == nullptr)
      return E_POINTER;
    *source = new EngineSource(this);
    return S_OK;
  }

  // For the source and preview sink objects.
  std::vector<VideoFormat> Formats() {
    std::lock_guard<std::mutex> hold(lock_);
    return formats_;
  }
  // Takes effect at the next BeginPreview; a running stream keeps its format. On a type that
  // matches nothing, the previous choice stays.
  HRESULT ChooseFormat(IMFMediaType *type) {
    std::lock_guard<std::mutex> hold(lock_);
    int fps = 0;
    const int index = FormatIndexOf(formats_, type, &fps);
    if (index < 0)
      return MF_E_INVALIDMEDIATYPE;
    chosen_ = formats_[static_cast<size_t>(index)];
    chosen_.fps = fps;
    if (chosen_type_ != nullptr)
      chosen_type_->Release();
    chosen_type_ = new MediaType();
    // A private copy, so changes the caller later makes to its type do not reach the sink.
    type->CopyAllItems(chosen_type_);
    return S_OK;
  }
  void SetCustomSink(IMFMediaSink *sink) {
    std::lock_guard<std::mutex> hold(lock_);
    // The new sink is counted before the old one is released, so setting the same sink again
    // cannot drop it to zero references in between. Null clears the sink, and later starts then
    // fail.
    if (sink != nullptr)
      sink->AddRef();
    if (custom_sink_ != nullptr)
      custom_sink_->Release();
    custom_sink_ = sink;
  }
  // Each child object counts as one reference on the engine, so the engine outlives its sources
  // and sinks.
  void AddRefFromChild() { AddRef(); }
  void ReleaseFromChild() { Release(); }

private:
  void Post(std::function<void()> task) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      tasks_.push_back(std::move(task));
    }
    wake_.notify_all();
  }
  // Runs tasks one at a time in the order they were posted, which is why start and stop never
  // overlap.
  void Work() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock<std::mutex> hold(lock_);
        wake_.wait(hold, [this] { return closing_ || !tasks_.empty(); });
        // Reached with an empty queue only when closing_ is set, so remaining tasks are finished
        // before the thread ends.
        if (tasks_.empty())
          return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      // Runs without lock_, because tasks take it themselves and a callback may call back into the
      // engine.
      task();
    }
  }
  void Notify(const GUID &type, HRESULT status) {
    MediaEvent *event = new MediaEvent(MEExtendedType, type, status, nullptr);
    callback_->OnEvent(event);
    // The engine drops its reference once OnEvent returns; a callback that keeps the event needs
    // its own.
    event->Release();
  }

  HRESULT BeginPreview() {
    // Ends any earlier run first, so starting twice restarts the preview and the previous pump has
    // been joined.
    StopStreaming();
    IMFMediaSink *sink = nullptr;
    VideoFormat format;
    IMFMediaType *type = nullptr;
    {
      std::lock_guard<std::mutex> hold(lock_);
      // A chosen type exists only if it matched an offered format, which means the camera source
      // was opened too.
      if (custom_sink_ == nullptr || chosen_type_ == nullptr)
        return MF_E_NOT_INITIALIZED;
      sink = custom_sink_;
      // The sink and the type get a reference under the lock, so replacing either one from another
      // thread cannot free it during the start.
      sink->AddRef();
      format = chosen_;
      type = chosen_type_;
      type->AddRef();
    }
    IMFStreamSink *stream = nullptr;
    HRESULT hr = sink->GetStreamSinkByIndex(0, &stream);
    IMFMediaTypeHandler *handler = nullptr;
    if (SUCCEEDED(hr))
      hr = stream->GetMediaTypeHandler(&handler);
    // A sink restarted after a pause keeps the type it has.
    IMFMediaType *current = nullptr;
    // Only the answer matters here: the returned type's reference is dropped at once.
    if (SUCCEEDED(hr) && SUCCEEDED(handler->GetCurrentMediaType(&current)))
      current->Release();
    else if (SUCCEEDED(hr))
      hr = handler->SetCurrentMediaType(type);
    if (handler != nullptr)
      handler->Release();
    type->Release();
    PresentationClock *clock = nullptr;
    if (SUCCEEDED(hr)) {
      clock = new PresentationClock();
      // Set before the clock starts, so a sink that registers with the clock during this call
      // receives OnClockStart.
      hr = sink->SetPresentationClock(clock);
    }
    if (SUCCEEDED(hr))
      hr = clock->Start(0);
    if (SUCCEEDED(hr)) {
      std::string error;
      // No pump is running at this point, and the flag must be clear before the new one starts or
      // it would leave at its first request.
      pump_stopping_ = false;
      // A camera marked silent for this path is still started and the preview still reports
      // success, but its pictures are dropped and the pump waits for one that does not come.
      const bool silent = entry_.silent_under == video_source::CameraPath::kMediaFoundation ||
                         entry_.silent_under == video_source::CameraPath::kAll;
      source_->Start(
          format,
          [this, silent](const video_source::VideoSample &sample) {
            if (!silent)
              KeepPicture(sample);
          },
          &error);
      // This reference belongs to streaming_sink_ and keeps the stream alive for the pump; the
      // local one is released below.
      stream->AddRef();
      streaming_sink_ = stream;
      clock_ = clock;
      // Ownership has moved to clock_, so the cleanup below must not release it.
      clock = nullptr;
      // Each pump gets a new number, starting with 1, which ties an end event to the pump it was
      // meant for.
      pump_ = std::thread(&CaptureEngine::Pump, this, stream, format, ++pump_generation_);
    }
    if (clock != nullptr)
      clock->Release();
    if (stream != nullptr)
      stream->Release();
    sink->Release();
    return hr;
  }

  // Runs on the camera source's side. There is room for one picture, so a newer one replaces one
  // the sink has not asked for yet and a slow sink skips pictures instead of falling behind.
  void KeepPicture(const video_source::VideoSample &sample) {
    std::lock_guard<std::mutex> hold(picture_lock_);
    picture_.assign(sample.data, sample.data + sample.size);
    has_picture_ = true;
    picture_ready_.notify_all();
  }

  // Blocks in two places, waiting for an event and waiting for a picture, and StopStreaming has to
  // wake both. The stream pointer is not counted here; streaming_sink_ holds it until the pump is
  // joined.
  void Pump(IMFStreamSink *stream, VideoFormat format, int32_t generation) {
    for (;;) {
      IMFMediaEvent *event = nullptr;
      if (FAILED(stream->GetEvent(0, &event)))
        return;
      MediaEventType type = 0;
      GUID extended = GUID_NULL;
      PROPVARIANT value;
      event->GetType(&type);
      event->GetExtendedType(&extended);
      event->GetValue(&value);
      event->Release();
      // An end left over from an earlier pump is not this one's.
      if (type == MEExtendedType && extended == kPumpEnd && value.lVal == generation)
        return;
      if (type == MEExtendedType)
        continue;
      if (type == MEError)
        return;
      if (type != MEStreamSinkRequestSample)
        continue;
      std::vector<uint8_t> bytes;
      {
        std::unique_lock<std::mutex> hold(picture_lock_);
        // A request that comes before a picture waits for the next one. Each picture is used once,
        // so two requests do not get the same frame.
        picture_ready_.wait(hold, [this] { return pump_stopping_ || has_picture_; });
        if (pump_stopping_)
          return;
        // Swapping moves the bytes out without copying them while the lock is held.
        bytes.swap(picture_);
        has_picture_ = false;
      }
      CameraSample *sample =
          new CameraSample(new FrameBuffer(std::move(bytes), static_cast<LONG>(RowBytes(format))));
      const HRESULT hr = stream->ProcessSample(sample);
      // The pump gives up its reference after handing the sample over; a sink that keeps the
      // sample needs its own.
      sample->Release();
      // A refused request costs one sample and the pump goes on. Other failures end the thread,
      // which StopStreaming still joins.
      if (FAILED(hr) && hr != MF_E_INVALIDREQUEST)
        return;
    }
  }

  // The order matters: the camera stops first, then the pump is woken and joined, and only then is
  // the stream released. Can be called when nothing is streaming.
  void StopStreaming() {
    if (source_)
      source_->Stop();
    {
      // Wakes a pump waiting for a picture, and drops an unclaimed picture so that it does not
      // open the next run.
      std::lock_guard<std::mutex> hold(picture_lock_);
      pump_stopping_ = true;
      has_picture_ = false;
      picture_ready_.notify_all();
    }
    if (streaming_sink_ != nullptr) {
      PROPVARIANT generation;
      generation.vt = VT_I4;
      generation.lVal = pump_generation_;
      // Wakes a pump that is blocked in GetEvent, which the condition variable cannot do.
      streaming_sink_->QueueEvent(MEExtendedType, kPumpEnd, S_OK, &generation);
      if (pump_.joinable())
        pump_.join();
      streaming_sink_->Release();
      streaming_sink_ = nullptr;
    }
    if (clock_ != nullptr) {
      clock_->Stop();
      clock_->Release();
      clock_ = nullptr;
    }
  }

  // Guards the task queue, closing_ and the format, type and sink choices. The picture slot has a
  // lock of its own, so the camera does not contend with callers.
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool closing_ = false;
  IMFCaptureEngineOnEventCallback *callback_ = nullptr;
  video_source::VideoDeviceEntry entry_;
  std::unique_ptr<video_source::VideoSource> source_;
  std::vector<VideoFormat> formats_;
  VideoFormat chosen_;
  IMFMediaType *chosen_type_ = nullptr;
  IMFMediaSink *custom_sink_ = nullptr;
  // Owned by the worker thread while streaming.
  IMFStreamSink *streaming_sink_ = nullptr;
  PresentationClock *clock_ = nullptr;
  std::thread pump_;
  int32_t pump_generation_ = 0;
  std::mutex picture_lock_;
  std::condition_variable picture_ready_;
  std::vector<uint8_t> picture_;
  bool has_picture_ = false;
  bool pump_stopping_ = false;
  // Declared last so that the mutex, condition variable and queue it uses are constructed before
  // the thread starts.
  std::thread worker_;
};

EngineSource::EngineSource(CaptureEngine *engine) : engine_(engine) { engine_->AddRefFromChild(); }
EngineSource::~EngineSource() { engine_->ReleaseFromChild(); }

HRESULT EngineSource::GetAvailableDeviceMediaType(DWORD, DWORD index, IMFMediaType **type) {
  if (type == nullptr)
    return E_POINTER;
  // Works on a copy, so the bounds check and the access see the same list.
  const std::vector<VideoFormat> formats = engine_->Formats();
  if (index >= formats.size())
    return MF_E_NO_MORE_TYPES;
  *type = MediaTypeOf(formats[index]);
  return S_OK;
}

HRESULT EngineSource::SetCurrentDeviceMediaType(DWORD, IMFMediaType *type) {
  return engine_->ChooseFormat(type);
}

PreviewSink::PreviewSink(CaptureEngine *engine) : engine_(engine) { engine_->AddRefFromChild(); }
PreviewSink::~PreviewSink() { engine_->ReleaseFromChild(); }

HRESULT PreviewSink::AddStream(DWORD, IMFMediaType *type, IMFAttributes *, DWORD *sink_stream) {
  if (type == nullptr)
    return E_POINTER;
  // The stream is always number 0. The type is only checked for null; the preview's format is the
  // one set through the source.
  if (sink_stream != nullptr)
    *sink_stream = 0;
  return S_OK;
}

HRESULT PreviewSink::SetCustomSink(IMFMediaSink *sink) {
  engine_->SetCustomSink(sink);
  return S_OK;
}

} // namespace

HRESULT CaptureEngineFactory::CreateInstance(const CLSID &clsid, const IID &iid, void **out) {
  if (out == nullptr)
    return E_POINTER;
  *out = nullptr;
  if (clsid != CLSID_MFCaptureEngine)
    return E_INVALIDARG;
  CaptureEngine *engine = new CaptureEngine();
  const HRESULT hr = engine->QueryInterface(iid, out);
  // Drops the creating reference. On success the caller's interface pointer keeps the engine
  // alive; on failure this destroys it.
  engine->Release();
  return hr;
}

HRESULT CreateDeviceSourceActivate(IMFAttributes *attributes, IMFActivate **activate) {
  if (attributes == nullptr || activate == nullptr)
    return E_POINTER;
  Activate *created = new Activate();
  // Copies the attributes, so the activation object does not depend on the caller's store
  // afterwards.
  attributes->CopyAllItems(created);
  *activate = created;
  return S_OK;
}

} // namespace media_foundation
