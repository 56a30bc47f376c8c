#include "base/stream_tap.h"

#include <gtest/gtest.h>

#include <string>

#include "base/memory_stream.h"
#include "base/null_stream.h"
#include "base/sigslot.h"

namespace talk_base {
namespace {

// Counts its destruction so that ownership can be checked.
class CountedStream : public MemoryStream {
public:
  CountedStream(const char *text, int *destroyed)
      : MemoryStream(text, std::char_traits<char>::length(text)), destroyed_(destroyed) {}
  ~CountedStream() override { ++*destroyed_; }

private:
  int *destroyed_;
};

// A tap that refuses every write.
class FailingStream : public NullStream {
public:
  StreamResult Write(const void *, size_t, size_t *, int *error) override {
    if (error != nullptr)
      *error = 28;
    return SR_ERROR;
  }
};

class EventRecorder : public sigslot::has_slots {
public:
  void OnEvent(StreamInterface *stream, int events, int) {
    source = stream;
    this->events = events;
  }
  StreamInterface *source = nullptr;
  int events = 0;
};

TEST(StreamTapTest, NullStreamSwallowsWritesAndFailsReads) {
  NullStream stream;
  size_t written = 0;
  int error = 0;
  EXPECT_EQ(SS_OPEN, stream.GetState());
  EXPECT_EQ(SR_SUCCESS, stream.Write("abc", 3, &written, &error));
  EXPECT_EQ(3u, written);
  char byte;
  EXPECT_EQ(SR_ERROR, stream.Read(&byte, 1, nullptr, &error));
  EXPECT_EQ(-1, error);
  EXPECT_FALSE(stream.Seek(0));
  EXPECT_TRUE(stream.Reserve(10));
}

TEST(StreamTapTest, AdapterForwardsAndReannouncesEventsAsItsOwn) {
  int destroyed = 0;
  auto *inner = new CountedStream("data", &destroyed);
  {
    StreamAdapterInterface adapter(inner, true);
    EventRecorder recorder;
    adapter.SignalEvent.connect(&recorder, &EventRecorder::OnEvent);
    inner->SignalEvent(inner, SE_READ, 0);
    EXPECT_EQ(&adapter, recorder.source);
    EXPECT_EQ(SE_READ, recorder.events);

    char buffer[8];
    size_t read = 0;
    EXPECT_EQ(SR_SUCCESS, adapter.Read(buffer, sizeof(buffer), &read, nullptr));
    EXPECT_EQ("data", std::string(buffer, read));
    size_t size = 0;
    EXPECT_TRUE(adapter.GetSize(&size));
    EXPECT_EQ(4u, size);
    EXPECT_TRUE(adapter.Seek(1));
    EXPECT_TRUE(adapter.GetReadable(&size));
    EXPECT_EQ(3u, size);
    // Direct views are not passed through.
    EXPECT_EQ(nullptr, adapter.ReadView(&size));
  }
  EXPECT_EQ(1, destroyed);
}

TEST(StreamTapTest, DetachedStreamOutlivesTheAdapterAndNoLongerReachesIt) {
  int destroyed = 0;
  CountedStream inner("x", &destroyed);
  EventRecorder recorder;
  {
    StreamAdapterInterface adapter(&inner, true);
    adapter.SignalEvent.connect(&recorder, &EventRecorder::OnEvent);
    EXPECT_EQ(&inner, adapter.Detach());
    inner.SignalEvent(&inner, SE_WRITE, 0);
    EXPECT_EQ(nullptr, recorder.source);
    EXPECT_EQ(SS_CLOSED, adapter.GetState());
    char byte;
    EXPECT_EQ(SR_EOS, adapter.Read(&byte, 1, nullptr, nullptr));
    EXPECT_FALSE(adapter.Seek(0));
    EXPECT_EQ(nullptr, adapter.Detach());
  }
  EXPECT_EQ(0, destroyed);
}

TEST(StreamTapTest, CopiesReadsAndWritesIntoTheTap) {
  auto *tap = new MemoryStream();
  StreamTap stream(new MemoryStream("hello", 5), tap);
  char buffer[3];
  size_t read = 0;
  EXPECT_EQ(SR_SUCCESS, stream.Read(buffer, sizeof(buffer), &read, nullptr));
  EXPECT_EQ(3u, read);
  EXPECT_EQ(SR_SUCCESS, stream.Read(buffer, sizeof(buffer), nullptr, nullptr));
  EXPECT_EQ(SR_EOS, stream.Read(buffer, sizeof(buffer), &read, nullptr));
  EXPECT_EQ(SR_SUCCESS, stream.Write("!", 1, nullptr, nullptr));
  EXPECT_EQ(SR_SUCCESS, stream.Write("", 0, nullptr, nullptr));

  size_t size = 0;
  ASSERT_TRUE(tap->GetSize(&size));
  std::string copied(size, '\0');
  tap->Seek(0);
  tap->Read(&copied[0], size, nullptr, nullptr);
  EXPECT_EQ("hello!", copied);
  int error = 7;
  EXPECT_EQ(SR_SUCCESS, stream.GetTapResult(&error));
  EXPECT_EQ(0, error);
}

TEST(StreamTapTest, FailingTapIsReportedAndNeverDisturbsTheTappedStream) {
  int destroyed = 0;
  auto *inner = new CountedStream("abcdef", &destroyed);
  {
    StreamTap stream(inner, new FailingStream());
    char buffer[2];
    size_t read = 0;
    for (const char *expected : {"ab", "cd", "ef"}) {
      EXPECT_EQ(SR_SUCCESS, stream.Read(buffer, sizeof(buffer), &read, nullptr)) << expected;
      EXPECT_EQ(expected, std::string(buffer, read));
    }
    int error = 0;
    EXPECT_EQ(SR_ERROR, stream.GetTapResult(&error));
    EXPECT_EQ(28, error);
  }
  EXPECT_EQ(1, destroyed);
}

} // namespace
} // namespace talk_base
