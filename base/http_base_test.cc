#include "base/http_base.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/memory_stream.h"
#include "testing/scripted_stream.h"

namespace talk_base {
namespace {

class RecordingNotify : public IHttpNotify {
public:
  HttpError OnHeaderComplete(bool, size_t &) override {
    ++headers;
    return header_error;
  }
  void OnComplete(HttpMode mode, HttpError error) override { completions.push_back({mode, error}); }
  void OnClosed(HttpError error) override { closed.push_back(error); }

  struct Completion {
    HttpMode mode;
    HttpError error;
  };
  int headers = 0;
  HttpError header_error = HE_NONE;
  std::vector<Completion> completions;
  std::vector<HttpError> closed;
};

std::string Repeat(const std::string &text, int count) {
  std::string result;
  for (int i = 0; i < count; ++i)
    result += text;
  return result;
}

std::string Body(HttpData &data) {
  auto *memory = static_cast<MemoryStream *>(data.document.get());
  size_t size = 0;
  memory->GetSize(&size);
  memory->Seek(0);
  std::string text(size, '\0');
  memory->Read(&text[0], size, nullptr, nullptr);
  return text;
}

class HttpBaseTest : public ::testing::Test {
protected:
  HttpBaseTest() {
    base_.notify(&notify_);
    response_.document.reset(new MemoryStream());
  }

  // Feeds the chunks, then ends the input (or blocks), and receives one response.
  void Receive(const std::vector<std::string> &chunks, bool end) {
    for (const std::string &chunk : chunks)
      stream_.QueueInput(chunk);
    stream_.set_end_after_input(end);
    ASSERT_TRUE(base_.attach(&stream_));
    base_.recv(&response_);
    // The engine yields after a bounded number of passes; further read events resume it.
    for (int i = 0; i < 50 && notify_.completions.empty(); ++i)
      stream_.SignalEvent(&stream_, SE_READ, 0);
  }

  ScriptedStream stream_;
  RecordingNotify notify_;
  HttpBase base_;
  HttpResponseData response_;
};

TEST_F(HttpBaseTest, ReceivesMessages) {
  struct Case {
    const char *name;
    std::vector<std::string> chunks;
    bool end;
    HttpError error;
    uint32_t code;
    std::string body;
  } cases[] = {
      {"sized",
       {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"},
       false,
       HE_NONE,
       200,
       "hello"},
      {"split everywhere",
       {"HTT", "P/1.1 200 OK\r", "\nContent-Le", "ngth: 5\r\n\r", "\nhe", "llo"},
       false,
       HE_NONE,
       200,
       "hello"},
      {"chunked",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n"},
       false,
       HE_NONE,
       200,
       "hello"},
      {"chunked with trailer",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\nX: "
        "y\r\n\r\n"},
       false,
       HE_NONE,
       200,
       "abcde"},
      {"bare line feeds", {"HTTP/1.1 200 OK\nContent-Length: 2\n\nhi"}, false, HE_NONE, 200, "hi"},
      {"close-delimited", {"HTTP/1.0 200 OK\r\n\r\nto the end"}, true, HE_NONE, 200, "to the end"},
      {"close in headers", {"HTTP/1.1 200 OK\r\nContent-"}, true, HE_DISCONNECTED, 200, ""},
      {"short body",
       {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"},
       true,
       HE_DISCONNECTED,
       200,
       "abc"},
      {"chunk extension",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;x=y\r\nhello"},
       false,
       HE_PROTOCOL,
       200,
       ""},
      {"chunk size overflow",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n100000000000000000\r\n"},
       false,
       HE_PROTOCOL,
       200,
       ""},
      {"missing chunk end",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nab\r\n"},
       false,
       HE_PROTOCOL,
       200,
       "a"},
      {"gzip coding",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n"},
       false,
       HE_PROTOCOL,
       200,
       ""},
      {"bad length",
       {"HTTP/1.1 200 OK\r\nContent-Length: 5x\r\n\r\n"},
       false,
       HE_PROTOCOL,
       200,
       ""},
      {"length overflow",
       {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n"},
       false,
       HE_PROTOCOL,
       200,
       ""},
      {"header without colon",
       {"HTTP/1.1 200 OK\r\nBroken header\r\n\r\n"},
       false,
       HE_PROTOCOL,
       200,
       ""},
      {"nul before colon",
       {std::string("HTTP/1.1 200 OK\r\nA\0b: c\r\n\r\n", 26)},
       false,
       HE_PROTOCOL,
       200,
       ""},
      {"bad status line", {"HTTP/1.1 OK\r\n\r\n"}, false, HE_PROTOCOL, 500, ""},
      {"long header",
       {"HTTP/1.1 200 OK\r\nX: " + std::string(40000, 'a') + "\r\n\r\n"},
       false,
       HE_OVERFLOW,
       200,
       ""},
      {"endless headers",
       {"HTTP/1.1 200 OK\r\n" + Repeat("X-Filler: y\r\n", 30000)},
       false,
       HE_OVERFLOW,
       200,
       ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedStream stream;
    RecordingNotify notify;
    HttpBase base;
    base.notify(&notify);
    HttpResponseData response;
    response.document.reset(new MemoryStream());
    for (const std::string &chunk : c.chunks)
      stream.QueueInput(chunk);
    stream.set_end_after_input(c.end);
    ASSERT_TRUE(base.attach(&stream));
    base.recv(&response);
    for (int i = 0; i < 50 && notify.completions.empty(); ++i)
      stream.SignalEvent(&stream, SE_READ, 0);
    ASSERT_EQ(1u, notify.completions.size());
    EXPECT_EQ(HM_RECV, notify.completions[0].mode);
    EXPECT_EQ(c.error, notify.completions[0].error);
    EXPECT_EQ(c.code, response.scode);
    EXPECT_EQ(c.body, Body(response));
    EXPECT_EQ(HM_NONE, base.mode());
  }
}

TEST_F(HttpBaseTest, HeaderHandlerErrorEndsReceive) {
  notify_.header_error = HE_OVERFLOW;
  Receive({"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"}, false);
  ASSERT_EQ(1u, notify_.completions.size());
  EXPECT_EQ(HE_OVERFLOW, notify_.completions[0].error);
}

TEST_F(HttpBaseTest, IgnoredBodyIsConsumed) {
  stream_.QueueInput("HTTP/1.1 302 Found\r\nContent-Length: 3\r\n\r\n");
  ASSERT_TRUE(base_.attach(&stream_));
  base_.recv(&response_);
  base_.set_ignore_data(true);
  stream_.QueueInput("abc");
  stream_.SignalEvent(&stream_, SE_READ, 0);
  ASSERT_EQ(1u, notify_.completions.size());
  EXPECT_EQ(HE_NONE, notify_.completions[0].error);
  EXPECT_EQ("", Body(response_));
}

TEST_F(HttpBaseTest, CloseEventsMapToErrors) {
  struct Case {
    int code;
    HttpError error;
  } cases[] = {{0, HE_DISCONNECTED},
               {10013, HE_AUTH},
               {static_cast<int>(0x80090328u), HE_CERTIFICATE_EXPIRED},
               {10054, HE_SOCKET_ERROR}};
  for (const Case &c : cases) {
    ScriptedStream stream;
    RecordingNotify notify;
    HttpBase base;
    base.notify(&notify);
    HttpResponseData response;
    ASSERT_TRUE(base.attach(&stream));
    base.recv(&response);
    stream.SignalEvent(&stream, SE_CLOSE, c.code);
    ASSERT_EQ(1u, notify.completions.size()) << c.code;
    EXPECT_EQ(c.error, notify.completions[0].error) << c.code;
  }
  ScriptedStream opening(SS_OPENING);
  RecordingNotify notify;
  HttpBase base;
  base.notify(&notify);
  ASSERT_TRUE(base.attach(&opening));
  EXPECT_EQ(HM_CONNECT, base.mode());
  opening.SignalEvent(&opening, SE_CLOSE, 10061);
  ASSERT_EQ(1u, notify.completions.size());
  EXPECT_EQ(HE_CONNECT_FAILED, notify.completions[0].error);
  opening.SignalEvent(&opening, SE_CLOSE, 0);
  ASSERT_EQ(1u, notify.closed.size());
  EXPECT_EQ(HE_DISCONNECTED, notify.closed[0]);
}

TEST_F(HttpBaseTest, ConnectPhaseEndsOnOpen) {
  ScriptedStream opening(SS_OPENING);
  ASSERT_TRUE(base_.attach(&opening));
  EXPECT_FALSE(base_.attach(&stream_));
  EXPECT_EQ(nullptr, base_.detach());
  opening.set_state(SS_OPEN);
  opening.SignalEvent(&opening, SE_OPEN, 0);
  ASSERT_EQ(1u, notify_.completions.size());
  EXPECT_EQ(HM_CONNECT, notify_.completions[0].mode);
  EXPECT_EQ(HE_NONE, notify_.completions[0].error);
  EXPECT_EQ(&opening, base_.detach());
}

TEST_F(HttpBaseTest, SendsPlainAndChunkedBodies) {
  struct Case {
    const char *name;
    bool chunked;
    std::string body;
    std::string expected;
  } cases[] = {
      {"no body", false, "", "POST /u HTTP/1.1\r\nContent-Length: 0\r\nHost: h\r\n\r\n"},
      {"plain", false, "abc", "POST /u HTTP/1.1\r\nContent-Length: 3\r\nHost: h\r\n\r\nabc"},
      {"chunked", true, "abc",
       "POST /u HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: "
       "chunked\r\n\r\n00000003\r\nabc\r\n0\r\n\r\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedStream stream;
    RecordingNotify notify;
    HttpBase base;
    base.notify(&notify);
    HttpRequestData request;
    request.verb = HV_POST;
    request.path = "/u";
    request.SetHeader(HH_HOST, "h");
    if (c.chunked)
      request.SetHeader(HH_TRANSFER_ENCODING, "chunked");
    else
      request.SetHeader(HH_CONTENT_LENGTH, std::to_string(c.body.size()));
    if (!c.body.empty())
      request.document.reset(new MemoryStream(c.body.data(), c.body.size()));
    ASSERT_TRUE(base.attach(&stream));
    base.send(&request);
    ASSERT_EQ(1u, notify.completions.size());
    EXPECT_EQ(HM_SEND, notify.completions[0].mode);
    EXPECT_EQ(HE_NONE, notify.completions[0].error);
    EXPECT_EQ(c.expected, stream.written());
  }
}

TEST_F(HttpBaseTest, LargeBodyWaitsForWriteEvents) {
  const std::string body(100000, 'x');
  HttpRequestData request;
  request.verb = HV_PUT;
  request.SetHeader(HH_CONTENT_LENGTH, std::to_string(body.size()));
  request.document.reset(new MemoryStream(body.data(), body.size()));
  stream_.set_block_writes(true);
  ASSERT_TRUE(base_.attach(&stream_));
  base_.send(&request);
  EXPECT_TRUE(notify_.completions.empty());
  stream_.set_block_writes(false);
  stream_.SignalEvent(&stream_, SE_WRITE, 0);
  ASSERT_EQ(1u, notify_.completions.size());
  EXPECT_EQ(body, stream_.written().substr(stream_.written().size() - body.size()));
}

TEST_F(HttpBaseTest, StartLineLongerThanTheBufferIsRefused) {
  HttpRequestData request;
  request.path = "/" + std::string(HttpBase::kBufferSize, 'p');
  ASSERT_TRUE(base_.attach(&stream_));
  base_.send(&request);
  ASSERT_EQ(1u, notify_.completions.size());
  EXPECT_EQ(HE_OVERFLOW, notify_.completions[0].error);
  EXPECT_EQ("", stream_.written()) << "nothing of a cut request goes out";
}

TEST_F(HttpBaseTest, SendOnClosedStreamReportsClose) {
  stream_.set_state(SS_CLOSED);
  ASSERT_TRUE(base_.attach(&stream_));
  HttpRequestData request;
  base_.send(&request);
  ASSERT_EQ(1u, notify_.closed.size());
  EXPECT_EQ(HE_SOCKET_ERROR, notify_.closed[0]);
}

TEST_F(HttpBaseTest, AbortEndsThePhase) {
  ASSERT_TRUE(base_.attach(&stream_));
  base_.recv(&response_);
  base_.abort(HE_OPERATION_CANCELLED);
  ASSERT_EQ(1u, notify_.completions.size());
  EXPECT_EQ(HE_OPERATION_CANCELLED, notify_.completions[0].error);
  EXPECT_EQ(1, stream_.closes());
}

} // namespace
} // namespace talk_base
