#include "base/stream_interface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "base/memory_stream.h"
#include "base/message_queue.h"
#include "base/sigslot.h"

namespace talk_base {
namespace {

// A stream that plays a script: each read answers the next step (bytes or a result), each
// write takes at most `write_chunk` bytes until `write_budget` runs out, then blocks.
class ScriptedStream : public StreamInterface {
public:
  struct Step {
    StreamResult result;
    std::string bytes;
  };

  std::deque<Step> reads;
  size_t write_chunk = 1 << 20;
  size_t write_budget = 1 << 30;
  std::string written;
  int write_calls = 0;

  StreamState GetState() const override { return SS_OPEN; }
  StreamResult Read(void *buffer, size_t length, size_t *read, int *error) override {
    if (reads.empty())
      return SR_EOS;
    Step &step = reads.front();
    if (step.result != SR_SUCCESS) {
      StreamResult result = step.result;
      if (error != nullptr)
        *error = 5;
      reads.pop_front();
      return result;
    }
    size_t count = std::min(length, step.bytes.size());
    std::memcpy(buffer, step.bytes.data(), count);
    step.bytes.erase(0, count);
    if (step.bytes.empty())
      reads.pop_front();
    if (read != nullptr)
      *read = count;
    return SR_SUCCESS;
  }
  StreamResult Write(const void *data, size_t length, size_t *count, int *) override {
    ++write_calls;
    if (write_budget == 0)
      return SR_BLOCK;
    size_t taken = std::min({length, write_chunk, write_budget});
    written.append(static_cast<const char *>(data), taken);
    write_budget -= taken;
    if (count != nullptr)
      *count = taken;
    return SR_SUCCESS;
  }
  void Close() override {}
};

TEST(StreamInterfaceTest, ReadLineSplitsAtLineFeedsAndReportsTheEndAfterTheLastLine) {
  struct Case {
    const char *name;
    std::deque<ScriptedStream::Step> script;
    std::vector<std::pair<StreamResult, std::string>> lines;
  } cases[] = {
      {"carriage return stays",
       {{SR_SUCCESS, "ab\r\ncd"}},
       {{SR_SUCCESS, "ab\r"}, {SR_SUCCESS, "cd"}, {SR_EOS, ""}}},
      {"empty line",
       {{SR_SUCCESS, "\n\nx\n"}},
       {{SR_SUCCESS, ""}, {SR_SUCCESS, ""}, {SR_SUCCESS, "x"}, {SR_EOS, ""}}},
      {"block after two bytes",
       {{SR_SUCCESS, "ab"}, {SR_BLOCK, ""}, {SR_BLOCK, ""}, {SR_SUCCESS, "c\n"}},
       {{SR_SUCCESS, "ab"}, {SR_BLOCK, ""}, {SR_SUCCESS, "c"}, {SR_EOS, ""}}},
      {"error", {{SR_ERROR, ""}}, {{SR_ERROR, ""}}},
  };
  for (const Case &c : cases) {
    ScriptedStream stream;
    stream.reads = c.script;
    for (const auto &expected : c.lines) {
      std::string line = "stale";
      EXPECT_EQ(expected.first, stream.ReadLine(&line)) << c.name << ": " << expected.second;
      EXPECT_EQ(expected.second, line) << c.name;
    }
  }
}

TEST(StreamInterfaceTest, WriteAllRepeatsWritesUntilEverythingIsTakenOrOneFails) {
  ScriptedStream stream;
  size_t written = 99;
  EXPECT_EQ(SR_SUCCESS, stream.WriteAll("", 0, &written, nullptr));
  EXPECT_EQ(0u, written);
  EXPECT_EQ(0, stream.write_calls);

  stream.write_chunk = 3;
  EXPECT_EQ(SR_SUCCESS, stream.WriteAll("abcdefgh", 8, &written, nullptr));
  EXPECT_EQ(8u, written);
  EXPECT_EQ("abcdefgh", stream.written);

  stream.write_budget = 4;
  EXPECT_EQ(SR_BLOCK, stream.WriteAll("0123456789", 10, &written, nullptr));
  EXPECT_EQ(4u, written);
}

TEST(StreamInterfaceTest, FlowKeepsUnwrittenBytesAcrossBlocksAndLosesNothing) {
  ScriptedStream source;
  source.reads = {
      {SR_SUCCESS, "abc"}, {SR_BLOCK, ""}, {SR_SUCCESS, "defghijklmno"}, {SR_SUCCESS, "pq"}};
  ScriptedStream sink;
  sink.write_budget = 5;
  char buffer[8];
  size_t held = 0;
  // The source blocks after three bytes: they stay in the buffer.
  EXPECT_EQ(SR_BLOCK, Flow(&source, buffer, sizeof(buffer), &sink, &held));
  EXPECT_EQ(3u, held);
  EXPECT_EQ("", sink.written);
  // The sink blocks after five bytes: the rest moves to the front.
  EXPECT_EQ(SR_BLOCK, Flow(&source, buffer, sizeof(buffer), &sink, &held));
  EXPECT_EQ("abcde", sink.written);
  EXPECT_EQ(3u, held);
  EXPECT_EQ("fgh", std::string(buffer, held));
  sink.write_budget = 1 << 20;
  sink.write_chunk = 2;
  EXPECT_EQ(SR_SUCCESS, Flow(&source, buffer, sizeof(buffer), &sink, &held));
  EXPECT_EQ(0u, held);
  EXPECT_EQ("abcdefghijklmnopq", sink.written);

  ScriptedStream failing;
  failing.reads = {{SR_ERROR, ""}};
  EXPECT_EQ(SR_ERROR, Flow(&failing, buffer, sizeof(buffer), &sink, nullptr));
  EXPECT_EQ(SR_ERROR, Flow(&source, buffer, 0, &sink, nullptr));
}

class EventRecorder : public sigslot::has_slots {
public:
  void OnEvent(StreamInterface *stream, int events, int error) {
    source = stream;
    this->events = events;
    this->error = error;
    ++count;
  }
  StreamInterface *source = nullptr;
  int events = 0, error = 0, count = 0;
};

TEST(StreamInterfaceTest, QueuedEventsReachTheSignalAndOtherMessagesAreIgnored) {
  MessageQueue queue;
  MemoryStream stream;
  EventRecorder recorder;
  stream.SignalEvent.connect(&recorder, &EventRecorder::OnEvent);
  stream.PostEvent(&queue, SE_OPEN | SE_READ | SE_WRITE, 0);
  stream.PostEvent(&queue, SE_CLOSE, 104);
  Message message;
  ASSERT_TRUE(queue.Get(&message, 0));
  queue.Dispatch(&message);
  EXPECT_EQ(&stream, recorder.source);
  EXPECT_EQ(7, recorder.events);
  ASSERT_TRUE(queue.Get(&message, 0));
  queue.Dispatch(&message);
  EXPECT_EQ(SE_CLOSE, recorder.events);
  EXPECT_EQ(104, recorder.error);

  StreamEventData other(1, 2);
  Message foreign;
  foreign.phandler = &stream;
  foreign.message_id = 1;
  foreign.pdata = &other;
  stream.OnMessage(&foreign);
  EXPECT_EQ(2, recorder.count);
  EXPECT_EQ(&other, foreign.pdata);
}

} // namespace
} // namespace talk_base
