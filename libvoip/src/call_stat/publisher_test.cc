#include "libvoip/src/call_stat/publisher.h"

#include <gtest/gtest.h>

#include <chrono>

#include "base/thread.h"
#include "testing/fake_clock.h"
#include "testing/socks_proxy.h"
#include "testing/squid_proxy.h"
#include "testing/stat_service.h"
#include "testing/temp_folder.h"

namespace voip {
namespace call_stat {
namespace {

constexpr int kWaitMs = 10000;

bool UrlAlphabetOnly(const std::string &text) {
  return !text.empty() && text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                 "0123456789-_") == std::string::npos;
}

TEST(PublisherPieces, PaddingFillsToTheNextBlock) {
  struct Case {
    size_t length, padded;
  } cases[] = {{0, 16}, {1, 16}, {15, 16}, {16, 32}, {31, 32}, {32, 48}};
  for (const Case &c : cases) {
    const std::string padded = Publisher::Pad(std::string(c.length, 'a'));
    ASSERT_EQ(padded.size(), c.padded) << c.length;
    const char n = static_cast<char>(c.padded - c.length);
    EXPECT_EQ(padded.substr(c.length), std::string(static_cast<size_t>(n), n)) << c.length;
  }
}

TEST(PublisherPieces, ServerEntries) {
  struct Case {
    const char *entry;
    const char *host;
    int port;
  } cases[] = {{"h", "h", 80},         {"h:8080", "h", 8080}, {"h:8x", "h", 8},
               {"h:", "h", 0},         {"h:x", "h", 0},       {"h:99999999999", "h", 0},
               {"10.0.0.1:81", "10.0.0.1", 81}};
  for (const Case &c : cases) {
    const Publisher::Server server = Publisher::ParseServer(c.entry);
    EXPECT_EQ(server.host, c.host) << c.entry;
    EXPECT_EQ(server.port, c.port) << c.entry;
  }
}

TEST(PublisherPieces, DeviceTypeAndTimeLanes) {
  EXPECT_EQ(Publisher::DeviceTypeText(std::string(41, 'd')), std::string(39, 'd') + "$");
  EXPECT_EQ(Publisher::DeviceTypeText(std::string(40, 'd')), std::string(40, 'd'));
  // 2019-03-25 10:20:30 UTC.
  EXPECT_EQ(Publisher::PackUtc(1553509230),
            (uint64_t{119} << 40) | (uint64_t{2} << 32) | (uint64_t{25} << 24) |
                (uint64_t{10} << 16) | (uint64_t{20} << 8) | 30);
}

TEST(PublisherPieces, EncodedCipherUsesTheUrlAlphabet) {
  std::string bytes;
  for (int i = 0; i < 256; ++i)
    bytes.push_back(static_cast<char>(i));
  const std::string text = Publisher::EncodeUrlSafe(Publisher::Encrypt(Publisher::Pad(bytes),
                                                                       "0123456789abcdef"));
  EXPECT_TRUE(UrlAlphabetOnly(text)) << text;
  EXPECT_EQ(Publisher::EncodeUrlSafe(std::string("\xfb\xff", 2)), "-_8");
}

talk_base::StatUpload DecodeWithTools(const std::string &uri) {
  return talk_base::DecodeStatUpload(uri, TELVO_SOURCE_DIR);
}

class PublisherTest : public testing::Test, public sigslot::has_slots {
protected:
  PublisherTest() : publisher_(&thread_, "fedcba9876543210") {
    publisher_.SignalPublished.connect(this, &PublisherTest::OnPublished);
  }

  void OnPublished(const RecordList &records) {
    for (const RecordRef &record : records)
      published_.push_back(record->peer());
  }

  RecordRef Record(const std::string &peer, size_t text_bytes = 0) {
    RecordRef record(new talk_base::RefCountedObject<CallRecord>(&thread_, ++next_id_, "me", peer));
    record->OnCreated();
    // Texts of random-looking bytes keep their size on the wire.
    for (size_t done = 0; done < text_bytes; done += 200) {
      std::string text;
      for (int i = 0; i < 200; ++i)
        text.push_back(static_cast<char>('a' + (i * 7 + done) % 26));
      record->OnDeviceText48(text);
    }
    record->OnEnded(128);
    return record;
  }

  // Runs the thread until `done` holds, within real time.
  bool PumpUntil(const std::function<bool()> &done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline)
        return false;
      // Waits on the sockets in real time, so that it also works while a test holds the clock.
      thread_.socketserver()->Wait(10, true);
      thread_.ProcessMessages(0);
    }
    return true;
  }
  bool WaitForRequests(const talk_base::StatService &service, size_t count) {
    return PumpUntil([&] {
      return service.RequestUris().size() >= count && !publisher_.request_in_flight();
    });
  }

  talk_base::AutoThread thread_;
  Publisher publisher_;
  std::vector<std::string> published_;
  int next_id_ = 0;
};

TEST_F(PublisherTest, UploadDecodesWithTheStandardTools) {
  ASSERT_TRUE(talk_base::StatService::Available());
  talk_base::StatService service;
  ASSERT_TRUE(service.Start()) << service.Log();
  publisher_.SetClientTag("build-7");
  publisher_.SetServers("127.0.0.1:" + std::to_string(service.port()));
  publisher_.Publish({Record("alice"), Record("bob")});
  ASSERT_TRUE(PumpUntil([&] { return published_.size() == 2; })) << service.Log();
  PumpUntil([&] { return !service.RequestUris().empty(); });
  const std::vector<std::string> uris = service.RequestUris();
  ASSERT_EQ(uris.size(), 1u);
  const talk_base::StatUpload upload = DecodeWithTools(uris[0]);
  EXPECT_EQ(upload.records, 2u) << upload.decoded;
  EXPECT_NE(upload.decoded.find("peer: \"alice\""), std::string::npos) << upload.decoded;
  EXPECT_NE(upload.decoded.find("peer: \"bob\""), std::string::npos);
  EXPECT_NE(upload.decoded.find("version: VERSION_133"), std::string::npos);
  EXPECT_NE(upload.decoded.find("client_tag: \"build-7\""), std::string::npos);
  EXPECT_NE(upload.decoded.find("app_version: \"0.0.0.0\""), std::string::npos);
  EXPECT_EQ(publisher_.pending_count(), 0u);
}

TEST_F(PublisherTest, BatchesAreCutAt6069BytesAndTheRestFollowsTheAnswer) {
  talk_base::StatService service;
  ASSERT_TRUE(service.Start()) << service.Log();
  publisher_.SetServers("127.0.0.1:" + std::to_string(service.port()));
  struct Row {
    const char *what;
    std::vector<size_t> record_bytes;
    std::vector<size_t> records_per_request;
  } rows[] = {{"three of 2500 bytes", {2500, 2500, 2500}, {2, 1}},
              {"one above the limit alone", {9000}, {1}},
              {"small ones together", {100, 100, 100, 100}, {4}}};
  size_t seen = 0;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    RecordList records;
    for (size_t bytes : row.record_bytes)
      records.push_back(Record("peer" + std::to_string(next_id_ + 1), bytes));
    published_.clear();
    publisher_.Publish(records);
    ASSERT_TRUE(PumpUntil([&] { return published_.size() == records.size(); })) << service.Log();
    // nginx logs a request after it answered it.
    const size_t expected = seen + row.records_per_request.size();
    PumpUntil([&] { return service.RequestUris().size() >= expected; });
    const std::vector<std::string> uris = service.RequestUris();
    ASSERT_EQ(uris.size(), seen + row.records_per_request.size());
    for (size_t i = 0; i < row.records_per_request.size(); ++i)
      EXPECT_EQ(DecodeWithTools(uris[seen + i]).records, row.records_per_request[i]) << i;
    seen = uris.size();
  }
}

TEST_F(PublisherTest, FailuresRetryOnTheNextServerWithADoublingDelay) {
  talk_base::ScopedFakeClock clock;
  talk_base::StatService first(500), second(0);
  ASSERT_TRUE(first.Start()) << first.Log();
  ASSERT_TRUE(second.Start()) << second.Log();
  publisher_.SetServers("127.0.0.1:" + std::to_string(first.port()) + ";127.0.0.1:" +
                        std::to_string(second.port()));
  publisher_.Publish({Record("alice")});
  ASSERT_TRUE(WaitForRequests(first, 1));
  struct Retry {
    int delay_ms;
    const talk_base::StatService *server;
    size_t requests_there;
  } retries[] = {{10000, &second, 1}, {20000, &first, 2}, {40000, &second, 2}};
  for (const Retry &retry : retries) {
    SCOPED_TRACE(retry.delay_ms);
    clock.AdvanceTimeMillis(retry.delay_ms - 1);
    thread_.ProcessMessages(0);
    EXPECT_FALSE(publisher_.request_in_flight());
    clock.AdvanceTimeMillis(1);
    if (retry.server == &second) {
      // The silent server gives no log line; the request itself shows the attempt.
      ASSERT_TRUE(PumpUntil([&] { return publisher_.request_in_flight(); }));
      ASSERT_TRUE(PumpUntil([&] { return !publisher_.request_in_flight(); }));
    } else {
      ASSERT_TRUE(WaitForRequests(first, retry.requests_there));
    }
  }
  EXPECT_EQ(first.RequestUris().size(), 2u);
  EXPECT_EQ(publisher_.retry_delay_ms(), 160000);
  // The delay doubles up to twelve hours and no further.
  for (int failures = 5; publisher_.retry_delay_ms() < Publisher::kMaxRetryDelayMs; ++failures) {
    ASSERT_LT(failures, 20);
    clock.AdvanceTimeMillis(publisher_.retry_delay_ms());
    ASSERT_TRUE(PumpUntil([&] { return publisher_.request_in_flight(); }));
    ASSERT_TRUE(PumpUntil([&] { return !publisher_.request_in_flight(); }));
  }
  EXPECT_EQ(publisher_.retry_delay_ms(), Publisher::kMaxRetryDelayMs);
  EXPECT_TRUE(published_.empty());
  EXPECT_EQ(publisher_.pending_count(), 1u);
  // A new record starts again at the first delay.
  publisher_.Publish({Record("bob")});
  EXPECT_EQ(publisher_.retry_delay_ms(), Publisher::kFirstRetryDelayMs);
}

TEST_F(PublisherTest, TooOldRecordsAreGivenUpWhenTheUploadFails) {
  talk_base::StatService service(500);
  ASSERT_TRUE(service.Start()) << service.Log();
  publisher_.SetServers("127.0.0.1:" + std::to_string(service.port()));
  voip_stat_proto::CallRecord stored;
  stored.set_peer("old");
  stored.set_start_time(uint64_t{119} << 40); // 2019
  RecordRef old(new talk_base::RefCountedObject<CallRecord>(&thread_, 99, stored));
  publisher_.Publish({old, Record("fresh")});
  ASSERT_TRUE(WaitForRequests(service, 1));
  EXPECT_EQ(published_, std::vector<std::string>{"old"});
  EXPECT_EQ(publisher_.pending_count(), 1u);
}

TEST_F(PublisherTest, NothingIsSentWithoutAServer) {
  publisher_.Publish({Record("alice")});
  thread_.ProcessMessages(0);
  EXPECT_FALSE(publisher_.request_in_flight());
  EXPECT_EQ(publisher_.pending_count(), 1u);
}

TEST_F(PublisherTest, UploadsThroughHttpsAndSocksProxies) {
  ASSERT_TRUE(talk_base::SquidProxy::Available());
  ASSERT_TRUE(talk_base::SocksProxy::Available());
  talk_base::StatService service;
  ASSERT_TRUE(service.Start()) << service.Log();
  talk_base::SquidProxy squid(talk_base::SquidProxy::Auth::Basic, "stat", "squid-secret");
  ASSERT_TRUE(squid.Start()) << squid.error();
  talk_base::SocksProxy socks("stat", "socks-secret");
  ASSERT_TRUE(socks.Start());
  publisher_.SetServers("127.0.0.1:" + std::to_string(service.port()));
  struct Row {
    int kind;
    int port;
    const char *password;
  } rows[] = {{1, squid.port(), "squid-secret"},
              {2, squid.port(), "squid-secret"},
              {3, socks.port(), "socks-secret"},
              {4, socks.port(), "socks-secret"}};
  size_t requests = 0;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.kind);
    publisher_.SetProxy(row.kind, "127.0.0.1:" + std::to_string(row.port), "stat", row.password);
    published_.clear();
    publisher_.Publish({Record("via" + std::to_string(row.kind))});
    ASSERT_TRUE(PumpUntil([&] { return published_.size() == 1; })) << squid.Log();
    ++requests;
    PumpUntil([&] { return service.RequestUris().size() >= requests; });
    ASSERT_EQ(service.RequestUris().size(), requests);
    EXPECT_NE(DecodeWithTools(service.RequestUris().back()).decoded.find(
                  "peer: \"via" + std::to_string(row.kind) + "\""),
              std::string::npos);
  }
}

} // namespace
} // namespace call_stat
} // namespace voip
