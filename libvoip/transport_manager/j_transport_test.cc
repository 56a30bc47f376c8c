/*
 * Drives a JTransport on a real network thread over a loopback adapter and checks when local
 * candidates are announced, held back or handed out. The observer counts reports under a lock,
 * since they arrive on the network thread while the test reads them on its own. The fixture
 * configures and starts the transport and waits for the first announcement; the tests then feed it
 * signalling text as a peer would. A sent operation serves as a fence before a count is compared,
 * so that posted work cannot still be outstanding.
 */
#include "libvoip/transport_manager/j_transport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/thread.h"
#include "libvoip/voip2/protocol/signaling_data_writer.h"
#include "testing/loopback_adapter.h"

namespace voip {
namespace {

// Counts the reports, which come on the network thread.
class Reports : public JTransportObserver {
public:
  void OnLocalDescriptionReady(const std::string &) override { Count(&ready); }
  void OnConnectionState(const std::string &, ConnectionState, const cricket::Candidate &,
                         ConnectionState, const cricket::Candidate &) override {
    Count(&states);
  }
  void OnMediaPacket(const std::string &, bool, const unsigned char *, size_t) override {}
  void OnLocalCandidatesChanged(const std::string &) override { Count(&changed); }
  void OnZrtpState(const std::string &, ZrtpSession::ZrtpState, int, const std::string &) override {
  }

  void Reset() {
    std::lock_guard<std::mutex> hold(lock_);
    ready = states = changed = 0;
  }
  // The condition runs with lock_ held, so it reads the counters directly; calling Get from it
  // would lock the same mutex twice. The result is false when five seconds pass without it coming
  // true.
  bool WaitFor(const std::function<bool()> &condition) {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, std::chrono::seconds(5), condition);
  }
  int Get(const int *counter) {
    std::lock_guard<std::mutex> hold(lock_);
    return *counter;
  }

  int ready = 0;
  int states = 0;
  int changed = 0;

private:
  void Count(int *counter) {
    std::lock_guard<std::mutex> hold(lock_);
    ++*counter;
    changed_.notify_all();
  }
  std::mutex lock_;
  std::condition_variable changed_;
};

std::string Signalling(const std::vector<cricket::Candidate> &candidates) {
  voip2::SignalingDataWriter writer;
  writer.WriteCandidate(candidates);
  return writer.ToString();
}

cricket::Candidate Remote(const char *channel, uint16_t port) {
  return cricket::Candidate(channel, "udp", talk_base::SocketAddress(0x7F000001, port), 1.0f,
                            "remoteuser000000", "remotepass000000", "local", "0", 0, 0);
}

class JTransportTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(network_->Start()); }

  // Init as the manager does, with host UDP candidates only so that gathering ends with the
  // first batch, and wait for the first announcement.
  void Start(bool defer) {
    // Servers and flags go in before Init, so that the first gathering already runs with them.
    transport_->SetServers("", {});
    transport_->SetAllocatorFlags(
        cricket::PORTALLOCATOR_DISABLE_STUN | cricket::PORTALLOCATOR_DISABLE_RELAY |
        cricket::PORTALLOCATOR_DISABLE_TURN | cricket::PORTALLOCATOR_DISABLE_TCP);
    ASSERT_TRUE(transport_->Init("peer", false, defer, talk_base::ProxyInfo()));
    ASSERT_TRUE(reports_.WaitFor([&] { return reports_.ready == 1; }));
  }
  // A sent operation without side effects: everything posted before it has run when it returns.
  void Barrier() { transport_->GetZrtpHash(); }
  std::vector<cricket::Candidate> Candidates(bool all) {
    std::vector<cricket::Candidate> candidates;
    transport_->GetLocalCandidates(&candidates, all);
    return candidates;
  }

  // Members are destroyed in reverse order, so the transport goes first, while the observer and
  // the thread it was given still exist.
  std::unique_ptr<talk_base::Thread> network_ = talk_base::CreateNamedThread("network");
  Reports reports_;
  std::unique_ptr<JTransport> transport_ = std::make_unique<JTransport>(
      network_.get(), &reports_, nullptr, GatewayCredentials(), talk_base::LoopbackAdapter());
};

TEST_F(JTransportTest, DeferredUpdatesWaitForThePeerOrTheRelease) {
  struct Case {
    const char *what;
    std::function<void(JTransport *)> release;
    bool announced;
  } cases[] = {
      {"released", [](JTransport *t) { t->ReleaseDeferredCandidates(); }, true},
      {"peer's candidates arrive",
       [](JTransport *t) { t->OnRemoteDescription(Signalling({Remote("audio_rtp", 9)})); }, true},
      {"peer's data without candidates", [](JTransport *t) { t->OnRemoteDescription("{}"); },
       false},
      {"unparsable peer data", [](JTransport *t) { t->OnRemoteDescription("{\"candidate\":"); },
       false},
  };
  for (const Case &c : cases) {
    // The old transport is destroyed before the counters are cleared, so a report it made does not
    // count towards the next case, whose Start expects ready to reach exactly 1.
    transport_.reset();
    reports_.Reset();
    transport_ = std::make_unique<JTransport>(network_.get(), &reports_, nullptr,
                                              GatewayCredentials(), talk_base::LoopbackAdapter());
    Start(true);
    EXPECT_EQ(reports_.Get(&reports_.changed), 0) << c.what << ": held back";
    c.release(transport_.get());
    // Without this fence a count of zero could merely mean that the peer's data had not been
    // handled yet.
    Barrier();
    if (c.announced)
      EXPECT_TRUE(reports_.WaitFor([&] { return reports_.changed == 1; })) << c.what;
    else
      EXPECT_EQ(reports_.Get(&reports_.changed), 0) << c.what;
  }
}

TEST_F(JTransportTest, TakenCandidatesAreNotAnnouncedOnRelease) {
  Start(true);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Asking for the new candidates also takes them, so the loop ends on the call that got the first
  // batch. The next such call finds nothing, while the full list still holds it.
  while (Candidates(false).empty())
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no local candidate";
  EXPECT_TRUE(Candidates(false).empty()) << "taken once";
  EXPECT_FALSE(Candidates(true).empty()) << "all stay";
  transport_->OnRemoteDescription(Signalling({Remote("audio_rtp", 9)}));
  Barrier();
  EXPECT_EQ(reports_.Get(&reports_.changed), 0) << "nothing new was waiting";
}

TEST_F(JTransportTest, PeerCandidatesMakeTheirChannels) {
  Start(false);
  const int states = reports_.Get(&reports_.states);
  // The unknown name makes no channel and the two video candidates share one, so three candidates
  // raise the state count by one: from 1 it would go to 2, not 3 or 4.
  transport_->OnRemoteDescription(
      Signalling({Remote("bogus_rtp", 9), Remote("video_rtp", 10), Remote("video_rtp", 11)}));
  Barrier();
  EXPECT_EQ(reports_.Get(&reports_.states), states + 1) << "state reported again for video";
  // The new video channel gathers; each batch is announced.
  bool video = false;
  // Each pass waits for one report more than the last and then searches the full list. Starting
  // from 0 it waits for the 1st, 2nd and so on up to the 10th, so a video channel that never
  // yields a candidate fails the test instead of looping on.
  for (int announced = reports_.Get(&reports_.changed); !video && announced < 10; ++announced) {
    ASSERT_TRUE(reports_.WaitFor([&] { return reports_.changed > announced; }));
    for (const cricket::Candidate &candidate : Candidates(true)) {
      EXPECT_NE(candidate.name(), "bogus_rtp");
      video = video || candidate.name() == "video_rtp";
    }
  }
  EXPECT_TRUE(video);
}

} // namespace
} // namespace voip
