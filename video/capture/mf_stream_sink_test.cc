#include "video/capture/mf_stream_sink.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "video/capture/mf_marker.h"
#include "video/capture/mf_media_sink.h"
#include "video/capture/mf_platform.h"
#include "video/capture/mf_video_type.h"

namespace webrtc {
namespace {

using State = MFStreamSink_t::State;
using Operation = MFStreamSink_t::Operation;

TEST(MFStreamSinkStateTest, EveryOperationInEveryState) {
  // Columns: set type, start, restart, pause, stop, sample, marker; 0 = allowed.
  constexpr HRESULT R = MF_E_INVALIDREQUEST;
  constexpr HRESULT N = MF_E_NOT_INITIALIZED;
  const struct {
    State state;
    HRESULT results[7];
  } table[] = {
      {MFStreamSink_t::kTypeNotSet, {S_OK, N, N, N, N, N, N}},
      {MFStreamSink_t::kReady, {S_OK, S_OK, R, S_OK, S_OK, R, S_OK}},
      {MFStreamSink_t::kStarted, {R, S_OK, R, S_OK, S_OK, S_OK, S_OK}},
      {MFStreamSink_t::kPaused, {R, S_OK, S_OK, S_OK, S_OK, S_OK, S_OK}},
      {MFStreamSink_t::kStopped, {R, S_OK, R, R, S_OK, R, S_OK}},
  };
  for (const auto &row : table)
    for (int operation = 0; operation < 7; ++operation)
      EXPECT_EQ(row.results[operation],
                MFStreamSink_t::ValidateOperation(row.state, static_cast<Operation>(operation)))
          << "state " << row.state << " operation " << operation;
}

class Receiver : public VideoCaptureExternal {
public:
  int32_t IncomingFrame(const CaptureFrameDescription &frame, uint32_t) override {
    pictures.push_back(frame);
    first_bytes.push_back(frame.data[0]);
    return 0;
  }
  int32_t IncomingForcedFrame(const CaptureFrameDescription &frame, uint32_t time) override {
    return IncomingFrame(frame, time);
  }
  std::vector<CaptureFrameDescription> pictures;
  std::vector<uint8_t> first_bytes;
};

// A sample of one plain buffer, to reach the delivery path without a 2-D buffer.
class PlainSample : public IMFSample, public IMFMediaBuffer {
public:
  explicit PlainSample(uint8_t fill) : bytes_(64 * 48 * 3 / 2, fill) {}
  HRESULT QueryInterface(const IID &iid, void **out) override {
    if (iid == IMFSample::kIid || iid == IID_IUnknown) {
      *out = static_cast<IMFSample *>(this);
    } else if (iid == IMFMediaBuffer::kIid) {
      *out = static_cast<IMFMediaBuffer *>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  uint32_t AddRef() override { return ++references; }
  uint32_t Release() override { return --references; }
  HRESULT GetUINT32(const GUID &, UINT32 *) override { return E_FAIL; }
  HRESULT GetUINT64(const GUID &, UINT64 *) override { return E_FAIL; }
  HRESULT GetGUID(const GUID &, GUID *) override { return E_FAIL; }
  HRESULT GetString(const GUID &, std::wstring *) override { return E_FAIL; }
  HRESULT SetUINT32(const GUID &, UINT32) override { return E_FAIL; }
  HRESULT SetUINT64(const GUID &, UINT64) override { return E_FAIL; }
  HRESULT SetGUID(const GUID &, const GUID &) override { return E_FAIL; }
  HRESULT SetString(const GUID &, const wchar_t *) override { return E_FAIL; }
  HRESULT CopyAllItems(IMFAttributes *) override { return E_FAIL; }
  HRESULT GetBufferByIndex(DWORD, IMFMediaBuffer **buffer) override {
    AddRef();
    *buffer = this;
    return S_OK;
  }
  HRESULT GetBufferCount(DWORD *count) override {
    *count = 1;
    return S_OK;
  }
  HRESULT Lock(BYTE **buffer, DWORD *, DWORD *) override {
    *buffer = bytes_.data();
    ++locks;
    return S_OK;
  }
  HRESULT Unlock() override {
    --locks;
    return S_OK;
  }
  HRESULT GetCurrentLength(DWORD *length) override {
    *length = static_cast<DWORD>(bytes_.size());
    return S_OK;
  }
  uint32_t references = 1;
  int locks = 0;

private:
  std::vector<uint8_t> bytes_;
};

class MFSinkTest : public ::testing::Test {
protected:
  void SetUp() override {
    MFPlatform::Load();
    ASSERT_TRUE(MFPlatform::IsLoaded());
    sink_ = new MFMediaSink_t();
    ASSERT_EQ(S_OK, sink_->Init(&receiver_, VideoCaptureCapability(64, 48, 30, kRawI420)));
    IMFStreamSink *stream = nullptr;
    ASSERT_EQ(S_OK, sink_->GetStreamSinkByIndex(0, &stream));
    stream_ = stream;
  }
  void TearDown() override {
    stream_->Release();
    sink_->Shutdown();
    sink_->Release();
    MFPlatform::Unload();
  }
  MediaEventType NextEvent(PROPVARIANT *value = nullptr) {
    IMFMediaEvent *event = nullptr;
    if (FAILED(stream_->GetEvent(0, &event)))
      return 0;
    MediaEventType type = 0;
    event->GetType(&type);
    if (value != nullptr)
      event->GetValue(value);
    event->Release();
    return type;
  }
  IMFMediaTypeHandler *Handler() {
    IMFMediaTypeHandler *handler = nullptr;
    stream_->GetMediaTypeHandler(&handler);
    return handler;
  }
  Receiver receiver_;
  MFMediaSink_t *sink_ = nullptr;
  IMFStreamSink *stream_ = nullptr;
};

TEST_F(MFSinkTest, TheMediaSinkHasOneStreamOfId1) {
  DWORD count = 0;
  EXPECT_EQ(S_OK, sink_->GetStreamSinkCount(&count));
  EXPECT_EQ(1u, count);
  IMFStreamSink *other = nullptr;
  EXPECT_EQ(MF_E_INVALIDINDEX, sink_->GetStreamSinkByIndex(1, &other));
  EXPECT_EQ(MF_E_INVALIDSTREAMNUMBER, sink_->GetStreamSinkById(2, &other));
  ASSERT_EQ(S_OK, sink_->GetStreamSinkById(1, &other));
  other->Release();
  EXPECT_EQ(E_FAIL, sink_->AddStreamSink(2, nullptr, &other));
  EXPECT_EQ(E_FAIL, sink_->RemoveStreamSink(1));
  IMFPresentationClock *clock = nullptr;
  EXPECT_EQ(MF_E_NO_CLOCK, sink_->GetPresentationClock(&clock));
  EXPECT_EQ(E_FAIL, sink_->OnClockStop(0));
  EXPECT_EQ(E_FAIL, sink_->OnClockPause(0));
  EXPECT_EQ(E_FAIL, sink_->OnClockRestart(0));
  EXPECT_EQ(S_OK, sink_->OnClockSetRate(0, 1.0f));
  DWORD characteristics = 0;
  sink_->GetCharacteristics(&characteristics);
  EXPECT_EQ(MEDIASINK_FIXED_STREAMS | MEDIASINK_RATELESS, characteristics);
}

// Each getter gives the caller a reference of its own, or an error and nothing: a missing out
// pointer, a sink shut down, an interface the object lacks.
TEST_F(MFSinkTest, GettersHandOutAReferenceOrAnErrorAndNothing) {
  const auto references = [](IUnknown *object) {
    const uint32_t count = object->AddRef();
    object->Release();
    return count - 1;
  };
  struct Getter {
    const char *name;
    IUnknown *object; // what the getter hands out
    std::function<HRESULT(void **)> get;
    bool shut_down_too; // also refused once the sink is shut down
  };
  IMFMediaTypeHandler *handler = Handler();
  const Getter getters[] = {
      {"stream by index", stream_,
       [&](void **out) {
         return sink_->GetStreamSinkByIndex(0, reinterpret_cast<IMFStreamSink **>(out));
       },
       true},
      {"stream by id", stream_,
       [&](void **out) {
         return sink_->GetStreamSinkById(1, reinterpret_cast<IMFStreamSink **>(out));
       },
       true},
      {"media sink", static_cast<IMFMediaSink *>(sink_),
       [&](void **out) { return stream_->GetMediaSink(reinterpret_cast<IMFMediaSink **>(out)); },
       true},
      {"type handler", handler,
       [&](void **out) {
         return stream_->GetMediaTypeHandler(reinterpret_cast<IMFMediaTypeHandler **>(out));
       },
       true},
      {"sink as clock state sink", static_cast<IMFMediaSink *>(sink_),
       [&](void **out) { return sink_->QueryInterface(IMFClockStateSink::kIid, out); }, false},
      {"stream as type handler", stream_,
       [&](void **out) { return stream_->QueryInterface(IMFMediaTypeHandler::kIid, out); }, false},
  };
  for (bool shut_down : {false, true}) {
    if (shut_down)
      sink_->Shutdown();
    for (const Getter &getter : getters) {
      SCOPED_TRACE(std::string(getter.name) + (shut_down ? ", shut down" : ""));
      EXPECT_EQ(E_POINTER, getter.get(nullptr));
      const uint32_t before = references(getter.object);
      void *got = nullptr;
      const HRESULT result = getter.get(&got);
      if (shut_down && getter.shut_down_too) {
        EXPECT_EQ(MF_E_SHUTDOWN, result);
        EXPECT_EQ(nullptr, got);
        EXPECT_EQ(before, references(getter.object));
        continue;
      }
      ASSERT_EQ(S_OK, result);
      ASSERT_NE(nullptr, got);
      EXPECT_EQ(before + 1, references(getter.object));
      static_cast<IUnknown *>(getter.object)->Release();
    }
  }
  void *none = stream_;
  EXPECT_EQ(E_NOINTERFACE, stream_->QueryInterface(IMFMediaSink::kIid, &none));
  EXPECT_EQ(nullptr, none);
  none = sink_;
  EXPECT_EQ(E_NOINTERFACE, sink_->QueryInterface(IMFStreamSink::kIid, &none));
  EXPECT_EQ(nullptr, none);
  handler->Release();
}

TEST_F(MFSinkTest, TheHandlerOffersSevenTypesOfTheCapabilitysSize) {
  IMFMediaTypeHandler *handler = Handler();
  DWORD count = 0;
  handler->GetMediaTypeCount(&count);
  EXPECT_EQ(7u, count);
  const GUID expected[] = {MFVideoFormat_I420, MFVideoFormat_NV12,  MFVideoFormat_I420,
                           MFVideoFormat_YUY2, MFVideoFormat_RGB24, MFVideoFormat_IYUV,
                           MFVideoFormat_MJPG};
  for (DWORD i = 0; i < 7; ++i) {
    IMFMediaType *type = nullptr;
    ASSERT_EQ(S_OK, handler->GetMediaTypeByIndex(i, &type));
    GUID subtype;
    type->GetGUID(MF_MT_SUBTYPE, &subtype);
    EXPECT_TRUE(subtype == expected[i]) << i;
    UINT32 width = 0, height = 0;
    MFGetAttributeSize(type, MF_MT_FRAME_SIZE, &width, &height);
    EXPECT_EQ(64u, width);
    EXPECT_EQ(S_OK, handler->IsMediaTypeSupported(type, nullptr)) << i;
    type->Release();
  }
  IMFMediaType *none = nullptr;
  EXPECT_EQ(MF_E_NO_MORE_TYPES, handler->GetMediaTypeByIndex(7, &none));
  IMFMediaType *wrong_size = CreateVideoType(MFVideoFormat_I420, 32, 48, 30);
  EXPECT_EQ(MF_E_INVALIDMEDIATYPE, handler->IsMediaTypeSupported(wrong_size, nullptr));
  wrong_size->Release();
  IMFMediaType *wrong_subtype =
      CreateVideoType(MFVideoSubtype(MFFourCC('U', 'Y', 'V', 'Y')), 64, 48, 30);
  EXPECT_EQ(MF_E_INVALIDMEDIATYPE, handler->IsMediaTypeSupported(wrong_subtype, nullptr));
  wrong_subtype->Release();
  IMFMediaType *current = nullptr;
  EXPECT_EQ(MF_E_NOT_INITIALIZED, handler->GetCurrentMediaType(&current));
  handler->Release();
}

TEST_F(MFSinkTest, StartedSinkRequestsDeliversAndMarks) {
  auto *stream = static_cast<MFStreamSink_t *>(stream_);
  PlainSample early(1);
  EXPECT_EQ(MF_E_NOT_INITIALIZED, stream_->ProcessSample(&early));
  IMFMediaTypeHandler *handler = Handler();
  IMFMediaType *type = CreateVideoType(MFVideoFormat_I420, 64, 48, 30);
  ASSERT_EQ(S_OK, handler->SetCurrentMediaType(type));
  type->Release();
  handler->Release();
  EXPECT_EQ(MFStreamSink_t::kReady, stream->state());
  EXPECT_EQ(MF_E_INVALIDREQUEST, stream_->ProcessSample(&early));

  ASSERT_EQ(S_OK, sink_->OnClockStart(0, 0));
  EXPECT_EQ(MEStreamSinkStarted, NextEvent());
  EXPECT_EQ(MEStreamSinkRequestSample, NextEvent());
  PlainSample first(7);
  ASSERT_EQ(S_OK, stream_->ProcessSample(&first));
  EXPECT_EQ(MEStreamSinkRequestSample, NextEvent());
  ASSERT_EQ(1u, receiver_.pictures.size());
  EXPECT_EQ(64, receiver_.pictures[0].width);
  EXPECT_EQ(kRawI420, receiver_.pictures[0].rawType);
  EXPECT_EQ(0, receiver_.pictures[0].stride);
  EXPECT_EQ(7, receiver_.first_bytes[0]);
  EXPECT_EQ(0, first.locks);

  PROPVARIANT context;
  context.vt = VT_I4;
  context.lVal = 42;
  ASSERT_EQ(S_OK, stream_->PlaceMarker(MFSTREAMSINK_MARKER_TICK, nullptr, &context));
  PROPVARIANT carried;
  EXPECT_EQ(MEStreamSinkMarker, NextEvent(&carried));
  EXPECT_EQ(42, carried.lVal);

  ASSERT_EQ(S_OK, stream->Stop());
  EXPECT_EQ(MEStreamSinkStopped, NextEvent());
  PlainSample late(9);
  EXPECT_EQ(MF_E_INVALIDREQUEST, stream_->ProcessSample(&late));
  EXPECT_EQ(1u, receiver_.pictures.size());

  sink_->Shutdown();
  EXPECT_EQ(MF_E_SHUTDOWN, stream_->ProcessSample(&late));
  DWORD id = 0;
  EXPECT_EQ(MF_E_SHUTDOWN, stream_->GetIdentifier(&id));
  DWORD count = 0;
  EXPECT_EQ(MF_E_SHUTDOWN, sink_->GetStreamSinkCount(&count));
}

} // namespace
} // namespace webrtc
