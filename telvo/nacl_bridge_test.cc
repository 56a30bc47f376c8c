#include "telvo/nacl_bridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct RecordingPage : NaclBridge::Page {
  void PostToPage(const std::string &text) override { posted.push_back(text); }
  std::vector<std::string> posted;
};

struct RecordingListener : NaclBridgeListener {
  void OnMessage(const nlohmann::json &data, bool expects_reply,
                 const ReplyFunction &reply) override {
    messages.push_back(data);
    expected_replies.push_back(expects_reply);
    has_reply_function.push_back(static_cast<bool>(reply));
    if (reply)
      reply({{"answer", data.value("n", 0)}});
  }
  void OnReply(const nlohmann::json &data, int32_t seq) override {
    replies.emplace_back(seq, data);
  }
  std::vector<nlohmann::json> messages;
  std::vector<bool> expected_replies;
  std::vector<bool> has_reply_function;
  std::vector<std::pair<int32_t, nlohmann::json>> replies;
};

class NaclBridgeTest : public ::testing::Test {
protected:
  NaclBridgeTest() { bridge_.SetListener(&listener_); }
  NaclBridge bridge_;
  RecordingPage page_;
  RecordingListener listener_;
};

TEST_F(NaclBridgeTest, SequenceRunsToTheLimitThenStartsAgainAtZero) {
  bridge_.AttachInstance(&page_);
  for (int i = 1; i < 65536; ++i)
    ASSERT_EQ(i, bridge_.NextSeq());
  for (int i = 0; i < 3; ++i)
    bridge_.PostMessage({{"i", i}});
  const std::vector<std::string> expected = {R"([0,65536,"{\"i\":0}"])", R"([0,0,"{\"i\":1}"])",
                                             R"([0,1,"{\"i\":2}"])"};
  EXPECT_EQ(expected, page_.posted);
}

TEST_F(NaclBridgeTest, CallsGetAReplyWithTheirSeqAndTheCountGoesOn) {
  bridge_.AttachInstance(&page_);
  bridge_.PostMessage({{"first", true}});
  bridge_.HandleText(R"([1,77,"{\"n\":5}"])", &page_);
  bridge_.HandleText(R"([0,78,"{}"])", &page_);
  bridge_.CallPage({{"command", "x"}});
  const std::vector<std::string> expected = {R"([0,1,"{\"first\":true}"])",
                                             R"([2,77,"{\"answer\":5}"])",
                                             R"([1,2,"{\"command\":\"x\"}"])"};
  EXPECT_EQ(expected, page_.posted);
  EXPECT_EQ((std::vector<bool>{true, false}), listener_.expected_replies);
  EXPECT_EQ((std::vector<bool>{true, false}), listener_.has_reply_function);
  EXPECT_EQ(nlohmann::json::object(), listener_.messages[1]);
}

TEST_F(NaclBridgeTest, RepliesFromThePageReachOnReply) {
  bridge_.HandleText(R"([2,12,"{\"ok\":1}"])", &page_);
  ASSERT_EQ(1u, listener_.replies.size());
  EXPECT_EQ(12, listener_.replies[0].first);
  EXPECT_EQ(nlohmann::json({{"ok", 1}}), listener_.replies[0].second);
  EXPECT_TRUE(listener_.messages.empty());
}

TEST_F(NaclBridgeTest, MessagesWaitForAnInstanceAndKeepTheirOrder) {
  bridge_.PostMessage({{"n", 1}});
  bridge_.PostMessage({{"n", 2}});
  bridge_.AttachInstance(&page_);
  bridge_.PostMessage({{"n", 3}});
  EXPECT_TRUE(bridge_.DetachInstance(&page_));
  bridge_.PostMessage({{"n", 4}});
  ASSERT_EQ(3u, page_.posted.size());
  EXPECT_EQ(R"([0,1,"{\"n\":1}"])", page_.posted[0]);
  EXPECT_EQ(R"([0,3,"{\"n\":3}"])", page_.posted[2]);
  RecordingPage second;
  bridge_.AttachInstance(&second);
  EXPECT_EQ(std::vector<std::string>{R"([0,4,"{\"n\":4}"])"}, second.posted);
}

// Two main instances: the bridge serves the later one; a reply goes to the instance that made
// the call, and to nobody once that one is gone (never into the queue for a later instance).
TEST_F(NaclBridgeTest, RepliesGoToTheCallingInstanceAndOnlyTheServedOneDetaches) {
  struct KeepingListener : NaclBridgeListener {
    void OnMessage(const nlohmann::json &, bool, const ReplyFunction &reply) override {
      kept.push_back(reply);
    }
    void OnReply(const nlohmann::json &, int32_t) override {}
    std::vector<ReplyFunction> kept;
  } keeping;
  bridge_.SetListener(&keeping);
  RecordingPage earlier;
  bridge_.AttachInstance(&earlier);
  bridge_.AttachInstance(&page_);
  bridge_.HandleText(R"([1,5,"{}"])", &earlier);
  bridge_.HandleText(R"([1,6,"{}"])", &page_);
  bridge_.HandleText(R"([1,7,"{}"])", &earlier);
  bridge_.HandleText(R"([1,8,"[]"])", &earlier); // refused, still answered
  ASSERT_EQ(3u, keeping.kept.size());
  keeping.kept[1]({{"to", "page"}});
  keeping.kept[0]({{"to", "earlier"}});
  EXPECT_FALSE(bridge_.DetachInstance(&earlier)) << "the bridge does not serve it";
  keeping.kept[2]({{"to", "nobody"}});
  bridge_.PostMessage({{"event", 1}});
  EXPECT_EQ((std::vector<std::string>{R"([2,8,"{\"error\":\"the payload is not an object\"}"])",
                                      R"([2,5,"{\"to\":\"earlier\"}"])"}),
            earlier.posted);
  EXPECT_EQ((std::vector<std::string>{R"([2,6,"{\"to\":\"page\"}"])", R"([0,1,"{\"event\":1}"])"}),
            page_.posted);
  EXPECT_TRUE(bridge_.DetachInstance(&page_));
  keeping.kept[1]({{"to", "page, gone"}});
  bridge_.PostMessage({{"event", 2}});
  RecordingPage later;
  bridge_.AttachInstance(&later);
  EXPECT_EQ(std::vector<std::string>{R"([0,2,"{\"event\":2}"])"}, later.posted);
  EXPECT_EQ(2u, page_.posted.size());
}

TEST_F(NaclBridgeTest, FaultyEnvelopesReachNoListener) {
  for (const char *text : {"", "{}", "[0,1]", "[0,1,\"{}\",4]", "[\"0\",1,\"{}\"]", "[0,1,{}]",
                           "[0,1,\"{\"]", "[0,1,\"[]\"]", "[4,1,\"{}\"]"}) {
    bridge_.HandleText(text, &page_);
  }
  EXPECT_TRUE(listener_.messages.empty());
  EXPECT_TRUE(listener_.replies.empty());
  EXPECT_TRUE(page_.posted.empty());
}

TEST_F(NaclBridgeTest, TextThatIsNotUtf8IsReplacedInBothLayers) {
  bridge_.AttachInstance(&page_);
  bridge_.PostMessage({{"data", std::string("a\xc3(b")}});
  ASSERT_EQ(1u, page_.posted.size());
  const nlohmann::json envelope = nlohmann::json::parse(page_.posted[0]);
  EXPECT_EQ("a\xef\xbf\xbd(b",
            nlohmann::json::parse(envelope[2].get<std::string>())["data"].get<std::string>());
}

} // namespace
