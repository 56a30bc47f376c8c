#include "base/logging_socket_adapter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/socket_error.h"
#include "testing/fake_async_socket.h"
#include "testing/socket_event_recorder.h"

namespace talk_base {
namespace {

// Writes what the hook is shown as "<direction><bytes>" lines; a flush is "<direction>|".
class RecordingLoggingAdapter : public LoggingSocketAdapter {
public:
  explicit RecordingLoggingAdapter(AsyncSocket *socket)
      : LoggingSocketAdapter(socket, 3, "turn", true) {}

  std::vector<std::string> lines;
  std::string label_seen;

protected:
  void LogTraffic(int level, const std::string &label, Direction direction, const char *data,
                  size_t length, bool raw_mode) override {
    EXPECT_EQ(level, 3);
    EXPECT_TRUE(raw_mode);
    label_seen = label;
    const std::string prefix = direction == kInput ? "<" : ">";
    lines.push_back(data ? prefix + std::string(data, length) : prefix + "|");
  }
};

TEST(LoggingSocketAdapterTest, ShowsTrafficWithoutChangingResultsOrEvents) {
  auto *bottom = new FakeAsyncSocket;
  RecordingLoggingAdapter adapter(bottom);
  SocketEventRecorder recorder;
  recorder.Watch(&adapter);

  EXPECT_EQ(adapter.Send("ping", 4), 4);
  EXPECT_EQ(adapter.SendTo("to", 2, SocketAddress("127.0.0.1", 9)), 2);
  bottom->QueueInput("pong");
  char buffer[8];
  EXPECT_EQ(adapter.Recv(buffer, sizeof(buffer)), 4);
  // A failed receive shows nothing and keeps its error.
  EXPECT_EQ(adapter.Recv(buffer, sizeof(buffer)), -1);
  EXPECT_EQ(adapter.GetError(), kSocketErrorWouldBlock);
  bottom->QueueInput("dg");
  SocketAddress from;
  EXPECT_EQ(adapter.RecvFrom(buffer, sizeof(buffer), &from), 2);
  bottom->FireClose(kSocketErrorConnectionReset);

  EXPECT_EQ(bottom->sent(), "pingto");
  EXPECT_EQ(adapter.label_seen, "[turn]");
  const std::vector<std::string> expected = {">ping", ">to", "<pong", "<dg", "<|", ">|"};
  EXPECT_EQ(adapter.lines, expected);
  EXPECT_EQ(recorder.closes, 1);
  EXPECT_EQ(recorder.close_error, kSocketErrorConnectionReset);
  EXPECT_EQ(recorder.last_source, &adapter);
}

TEST(LoggingSocketAdapterTest, CloseFlushesBothDirectionsThenCloses) {
  auto *bottom = new FakeAsyncSocket;
  RecordingLoggingAdapter adapter(bottom);
  EXPECT_EQ(adapter.Close(), 0);
  EXPECT_EQ(bottom->closes(), 1);
  const std::vector<std::string> expected = {"<|", ">|"};
  EXPECT_EQ(adapter.lines, expected);
}

} // namespace
} // namespace talk_base
