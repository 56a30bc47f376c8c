#include "transport/stun_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/byte_buffer.h"
#include "base/thread.h"
#include "base/time_utils.h"
#include "testing/fake_clock.h"
#include "transport/stun_request_manager.h"

namespace cricket {
namespace {

// What the requests of one test saw.
struct Journal {
  std::vector<uint32_t> sent_at;
  int responses = 0;
  int error_responses = 0;
  int timeouts = 0;
  int destroyed = 0;
};

class RecordingRequest : public StunRequest {
public:
  explicit RecordingRequest(Journal *journal) : journal_(journal) {}
  ~RecordingRequest() override { ++journal_->destroyed; }

  void Prepare(StunMessage *message) override {
    message->SetType(STUN_BINDING_REQUEST);
    message->AddAttribute(std::make_unique<StunByteStringAttribute>(STUN_ATTR_USERNAME, "user"));
  }
  void OnResponse(StunMessage *) override { ++journal_->responses; }
  void OnErrorResponse(StunMessage *) override { ++journal_->error_responses; }
  void OnTimeout() override { ++journal_->timeouts; }

private:
  Journal *journal_;
};

class StunRequestTest : public ::testing::Test, public sigslot::has_slots {
protected:
  StunRequestTest() : manager_(std::make_unique<StunRequestManager>(&thread_)) {
    manager_->SignalSendPacket.connect(this, &StunRequestTest::OnSendPacket);
    start_ = talk_base::Time();
  }

  void OnSendPacket(const void *data, size_t size, StunRequest *) {
    journal_.sent_at.push_back(talk_base::Time() - start_);
    last_packet_.assign(static_cast<const char *>(data), size);
  }

  // Moves the clock in steps and runs whatever comes due.
  void AdvanceMs(int ms) {
    for (int step = 0; step < ms; step += 50) {
      clock_.AdvanceTimeMillis(std::min(50, ms - step));
      thread_.ProcessMessages(0);
    }
  }

  std::string Response(const StunRequest &request, uint16_t type) {
    StunMessage message;
    message.SetType(type);
    message.SetTransactionId(request.id());
    talk_base::ByteBuffer buffer;
    message.Write(&buffer);
    return std::string(buffer.Data(), buffer.Length());
  }

  bool Check(const std::string &packet) {
    return manager_->CheckResponse(packet.data(), packet.size());
  }

  talk_base::ScopedFakeClock clock_{0xFFFFF000u};
  talk_base::AutoThread thread_;
  std::unique_ptr<StunRequestManager> manager_;
  Journal journal_;
  std::string last_packet_;
  uint32_t start_ = 0;
};

TEST_F(StunRequestTest, MarkerComesFirstThenPreparedAttributes) {
  auto *request = new RecordingRequest(&journal_);
  manager_->Send(request);
  ASSERT_EQ(journal_.sent_at.size(), 1u) << "the first transmission is synchronous";
  talk_base::ByteBuffer buffer(last_packet_.data(), last_packet_.size());
  StunMessage sent;
  ASSERT_TRUE(sent.Read(&buffer));
  EXPECT_EQ(sent.type(), STUN_BINDING_REQUEST);
  EXPECT_EQ(sent.transaction_id(), request->id());
  EXPECT_EQ(sent.transaction_id().size(), 12u);
  // The marker type is not accepted on reading, so the wire bytes show it.
  EXPECT_EQ(last_packet_.substr(20, 8), std::string("\x80\x03\x00\x04TELV", 8));
  ASSERT_EQ(sent.attributes().size(), 1u);
  EXPECT_EQ(sent.attributes()[0]->type(), STUN_ATTR_USERNAME);
}

// The clock starts just below the 32-bit wrap, so the whole timeline crosses it.
TEST_F(StunRequestTest, UnansweredRequestFollowsTheScheduleAcrossTheWrap) {
  auto *request = new RecordingRequest(&journal_);
  const std::string id = request->id();
  manager_->Send(request);
  AdvanceMs(9400);
  EXPECT_EQ(journal_.timeouts, 0);
  AdvanceMs(100);
  EXPECT_EQ(journal_.sent_at,
            (std::vector<uint32_t>{0, 100, 300, 700, 1500, 3100, 4700, 6300, 7900}));
  EXPECT_EQ(journal_.timeouts, 1);
  EXPECT_EQ(journal_.destroyed, 1);
  EXPECT_FALSE(manager_->HasRequest(id));
}

TEST_F(StunRequestTest, ResponsesEndTheRequestOnceOthersLeaveItRunning) {
  struct Case {
    const char *what;
    uint16_t type;
    bool answers;
    int responses;
    int error_responses;
  } cases[] = {
      {"success", STUN_BINDING_RESPONSE, true, 1, 0},
      {"error", STUN_BINDING_ERROR_RESPONSE, true, 0, 1},
      {"indication", 0x0011, false, 0, 0},
      {"success of another request type", 0x0103, false, 0, 0},
  };
  for (const Case &c : cases) {
    journal_ = Journal();
    auto *request = new RecordingRequest(&journal_);
    manager_->Send(request);
    AdvanceMs(300);
    ASSERT_EQ(journal_.sent_at.size(), 3u) << c.what;
    EXPECT_EQ(Check(Response(*request, c.type)), c.answers) << c.what;
    EXPECT_EQ(journal_.responses, c.responses) << c.what;
    EXPECT_EQ(journal_.error_responses, c.error_responses) << c.what;
    AdvanceMs(1000);
    EXPECT_EQ(journal_.sent_at.size(), c.answers ? 3u : 4u) << c.what;
    manager_->Clear();
    EXPECT_EQ(journal_.destroyed, 1) << c.what;
  }
}

TEST_F(StunRequestTest, RawPacketsThatAnswerNothingAreRefused) {
  auto *request = new RecordingRequest(&journal_);
  manager_->Send(request);
  const std::string answer = Response(*request, STUN_BINDING_RESPONSE);
  std::string other_id = answer;
  other_id[10] ^= 1;
  std::string damaged = answer + "xxxx";
  EXPECT_FALSE(Check(answer.substr(0, 19)));
  EXPECT_FALSE(Check(other_id));
  EXPECT_FALSE(Check(damaged)) << "the id matches but the message does not read";
  EXPECT_EQ(manager_->size(), 1u);
  EXPECT_TRUE(Check(answer));
  EXPECT_EQ(manager_->size(), 0u);
}

TEST_F(StunRequestTest, DestroyingTheManagerLeavesNothingQueued) {
  for (int i = 0; i < 3; ++i)
    manager_->Send(new RecordingRequest(&journal_));
  manager_->SendDelayed(new RecordingRequest(&journal_), 500);
  manager_.reset();
  EXPECT_EQ(journal_.destroyed, 4);
  AdvanceMs(10000);
  EXPECT_EQ(journal_.sent_at.size(), 3u);
}

TEST_F(StunRequestTest, SendDelayedWaitsOrSendsAtOnce) {
  manager_->SendDelayed(new RecordingRequest(&journal_), 0);
  EXPECT_EQ(journal_.sent_at.size(), 1u);
  manager_->SendDelayed(new RecordingRequest(&journal_), 250);
  AdvanceMs(200);
  EXPECT_EQ(journal_.sent_at.size(), 2u) << "the delayed one not yet";
  AdvanceMs(50);
  EXPECT_EQ(journal_.sent_at, (std::vector<uint32_t>{0, 100, 250}));
}

TEST_F(StunRequestTest, ElapsedMeasuresFromTheLatestTransmission) {
  auto *request = new RecordingRequest(&journal_);
  manager_->Send(request);
  clock_.AdvanceTimeMillis(40);
  EXPECT_EQ(request->Elapsed(), 40);
}

} // namespace
} // namespace cricket
