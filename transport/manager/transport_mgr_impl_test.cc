/*
 * Runs real transport managers against each other in one process over loopback sockets. Two
 * engines, Alice and Bob, share the test's thread; while a test pumps it, descriptions flagged as
 * due are fetched, filtered and handed to the other side until both report the wanted path and
 * agreed ZRTP keys. In the relay tests the candidates are rewritten so that the UDP traffic
 * crosses a socket pair with its own thread, which records the wire and can alter or repeat a
 * packet. Simpler tests use one engine, or none for the relay list.
 */
#include "transport/manager/transport_mgr_impl.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/thread.h"
#include "testing/coturn_server.h"
#include "testing/temp_folder.h"

namespace voip {
namespace {

using Bytes = std::vector<uint8_t>;

// An upper bound, not a delay: Pump returns as soon as its condition holds.
constexpr int kConnectWaitMs = 15000;

std::function<bool(std::vector<AdapterInfo> *)> Adapter(const char *ip) {
  // The lambda keeps the pointer, not a copy of the text, so the address must outlive it; the
  // callers pass string literals.
  return [ip](std::vector<AdapterInfo> *adapters) {
    AdapterInfo adapter;
    adapter.description = "test adapter";
    adapter.ip_address = ip;
    adapter.ip_mask = "255.0.0.0";
    adapter.gateway = "0.0.0.0";
    adapter.type = kIfTypeEthernet;
    *adapters = {adapter};
    return true;
  };
}

// An audio-sized RTP packet whose payload is readable text.
Bytes Rtp(uint8_t payload_type, uint16_t sequence, uint32_t ssrc) {
  // A 12-byte header: version 2 with no padding, extension or contributing sources, the sequence
  // number high byte first, and a fixed timestamp of 160. SSRC 7 then becomes 0, 0, 0, 7.
  Bytes packet = {
      0x80, payload_type, static_cast<uint8_t>(sequence >> 8), static_cast<uint8_t>(sequence), 0, 0,
      0,    160};
  for (int shift = 24; shift >= 0; shift -= 8)
    packet.push_back(static_cast<uint8_t>(ssrc >> shift));
  // The sequence number is part of the text, so packets with different numbers also differ in
  // payload. Filling starts at index 12 of the text, so packet 1 carries "payload #1 clear voice "
  // over and over, up to 172 bytes in total.
  const std::string text = "clear voice payload #" + std::to_string(sequence) + " ";
  while (packet.size() < 12 + 160)
    packet.push_back(static_cast<uint8_t>(text[packet.size() % text.size()]));
  return packet;
}

// An empty needle is found in any haystack that is not empty, so callers must pass real bytes.
bool Contains(const Bytes &haystack, const Bytes &needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
         haystack.end();
}

// Cuts off the fixed 12-byte header, which SRTP leaves readable on the wire. The packet must be at
// least that long.
Bytes Payload(const Bytes &rtp) { return Bytes(rtp.begin() + 12, rtp.end()); }

// A UDP socket pair that stands between two peers: each side sees the other at the socket that
// faces it. Records every datagram and can alter or repeat the next media packet.
class UdpRelay {
public:
  // The values index the arrays below. What Alice sends arrives at sockets_[kAlice] and leaves
  // through sockets_[kBob], so Bob sees it coming from ports_[kBob].
  enum Side { kAlice = 0, kBob = 1 };

  UdpRelay() {
    for (int side : {kAlice, kBob}) {
      sockets_[side] = socket(AF_INET, SOCK_DGRAM, 0);
      sockaddr_in address = {};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      // The port is still zero here, so the system picks a free one, and getsockname reads it
      // back.
      bind(sockets_[side], reinterpret_cast<sockaddr *>(&address), sizeof(address));
      socklen_t length = sizeof(address);
      getsockname(sockets_[side], reinterpret_cast<sockaddr *>(&address), &length);
      ports_[side] = ntohs(address.sin_port);
    }
    // Started last, because Run uses the sockets at once.
    thread_ = std::thread([this] { Run(); });
  }
  ~UdpRelay() {
    // The thread is stopped and joined before the sockets are closed, so it never polls a closed
    // descriptor.
    stop_ = true;
    thread_.join();
    for (int fd : sockets_)
      close(fd);
  }

  // The port at which `side` sees its peer.
  uint16_t port_facing(Side side) const { return ports_[side]; }
  // Until an end is set its port is 0, and datagrams for that side are counted and recorded but
  // not sent on.
  void SetEnd(Side side, uint16_t port) { ends_[side] = port; }
  enum class Mischief { kNone, kAlter, kRepeat };
  void SetMischief(Mischief mischief) { mischief_ = mischief; }

  size_t DatagramsFrom(Side side) const { return datagrams_[side]; }
  // Media datagrams (RTP version 2, longer than 100 bytes) sent by `side`.
  std::vector<Bytes> MediaFrom(Side side) {
    // Returns a copy made under the lock, since the relay's thread may be appending at the same
    // time.
    std::lock_guard<std::mutex> hold(lock_);
    return media_[side];
  }

private:
  void Run() {
    pollfd fds[2] = {{sockets_[kAlice], POLLIN, 0}, {sockets_[kBob], POLLIN, 0}};
    while (!stop_) {
      // The 20 ms limit bounds how long a stop request goes unnoticed when no traffic arrives.
      if (poll(fds, 2, 20) <= 0)
        continue;
      for (int side : {kAlice, kBob}) {
        if (!(fds[side].revents & POLLIN))
          continue;
        // Larger than any UDP datagram, so nothing is cut short.
        Bytes datagram(65536);
        const ssize_t size = recv(sockets_[side], datagram.data(), datagram.size(), 0);
        if (size <= 0)
          continue;
        datagram.resize(static_cast<size_t>(size));
        Forward(static_cast<Side>(side), datagram);
      }
    }
  }

  void Forward(Side from, Bytes datagram) {
    const Side to = from == kAlice ? kBob : kAlice;
    ++datagrams_[from];
    int copies = 1;
    // Tells media from the rest by the first byte: 0x80 & 0xC0 is 0x80, while STUN starts with the
    // bits 00 and ZRTP with 0001, both giving 0. The length test leaves out the short RTCP packets
    // of these tests and keeps the index 40 used below in range.
    if (datagram.size() > 100 && (datagram[0] & 0xC0) == 0x80) {
      std::lock_guard<std::mutex> hold(lock_);
      // Recorded before any mischief, so the list shows what the sender put on the wire, and a
      // repeated packet appears once.
      media_[from].push_back(datagram);
      // Taking the value resets it in the same step, so one setting affects a single media packet
      // and the next one passes untouched.
      const Mischief mischief = mischief_.exchange(Mischief::kNone);
      // Byte 40 lies behind the 12-byte header, in the encrypted payload, so one flipped bit there
      // must fail authentication.
      if (mischief == Mischief::kAlter)
        datagram[40] ^= 0x01;
      else if (mischief == Mischief::kRepeat)
        copies = 2;
    }
    if (ends_[to] == 0)
      return;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(ends_[to]);
    // Sent from the socket facing the receiver, so that the source address matches the candidate
    // it was told about.
    for (int i = 0; i < copies; ++i)
      sendto(sockets_[to], datagram.data(), datagram.size(), 0,
             reinterpret_cast<sockaddr *>(&address), sizeof(address));
  }

  int sockets_[2] = {-1, -1};
  uint16_t ports_[2] = {0, 0};
  // The values the test and the relay's thread share are atomic; the recorded packets have the
  // lock.
  std::atomic<uint16_t> ends_[2] = {{0}, {0}};
  std::atomic<size_t> datagrams_[2] = {{0}, {0}};
  std::atomic<bool> stop_{false};
  std::atomic<Mischief> mischief_{Mischief::kNone};
  std::mutex lock_;
  std::vector<Bytes> media_[2];
  std::thread thread_;
};

// One engine's worth: a manager with its observer and its session's packet receiver.
class Engine : public TransportMgrObserver, public MediaPacketsReceiver {
public:
  Engine(talk_base::Thread *engine_thread, const talk_base::TempFolder &folder,
         const char *adapter_ip, const GatewayCredentials &gateway = GatewayCredentials()) {
    TransportMgrSettings settings;
    settings.gateway = gateway;
    settings.work_directory = folder.path();
    settings.library_build = "test build";
    settings.library_build_number = 3847;
    settings.adapters = Adapter(adapter_ip);
    voip2::CodecSettings codecs;
    codecs.audio = {"opus"};
    // Made in the constructor's body, when the members that the callbacks write to are already
    // initialised.
    manager = std::make_unique<TransportMgrImpl>(this, engine_thread, codecs, settings);
  }

  // The callbacks merely raise a flag. Several changes before the next round merge into one
  // description, and the manager is not called back from inside its own notification.
  void OnTransportReady(const std::string &peer) override { description_due[peer] = true; }
  void OnLocalDescriptionChanged(const std::string &peer) override { description_due[peer] = true; }
  void OnConnectionStateChanged(const std::string &, ConnectionState audio,
                                ConnectionState) override {
    audio_state = audio;
  }
  void OnRemoteMediaChanged(const std::string &, bool, bool) override {}
  void OnRemoteStreamValue(const std::string &, unsigned value) override { jb_flags = value; }
  void OnZrtpStateChanged(const std::string &, ZrtpSession::ZrtpState state) override {
    zrtp_state = state;
  }
  void OnMediaPacket(const std::string &, bool audio, const uint8_t *data, size_t length) override {
    // Unlike the observer's plain fields, the packet list is locked, so packets may be delivered
    // on another thread while the test reads.
    std::lock_guard<std::mutex> hold(lock);
    received.push_back({audio, Bytes(data, data + length)});
  }
  std::vector<std::pair<bool, Bytes>> Received() {
    std::lock_guard<std::mutex> hold(lock);
    return received;
  }

  std::unique_ptr<TransportMgrImpl> manager;
  std::map<std::string, bool> description_due;
  ConnectionState audio_state = kConnectionStateInitial;
  int zrtp_state = ZrtpSession::kZrtpInitial;
  unsigned jb_flags = 0;
  std::mutex lock;
  std::vector<std::pair<bool, Bytes>> received;
};

// Carries the transport part of the signalling data between two engines, keeping only the
// candidates `keep` accepts, each rewritten by `rewrite`.
struct Signalling {
  std::function<bool(const Json::Value &)> keep;
  std::function<void(Json::Value *)> rewrite;
  // While set, the user agent part (and with it the Hello hash) is held back.
  bool hold_user_agent = false;
  bool drop_hash = false;

  // Parses a description, thins it out and writes it again. What is removed is not stored: later
  // descriptions are incremental, so a hash cut from the first one comes back only with a forced
  // full description.
  std::string Filter(const std::string &text) const {
    Json::Value root;
    std::istringstream in(text);
    Json::CharReaderBuilder builder;
    std::string errors;
    EXPECT_TRUE(Json::parseFromStream(builder, in, &root, &errors)) << errors;
    Json::Value kept(Json::arrayValue);
    // Each candidate is a copy, so rewriting it leaves the parsed original alone.
    for (Json::Value candidate : root["candidate"]) {
      if (!keep(candidate))
        continue;
      // The rewrite may be empty, as in the TURN test, and calling an empty std::function would
      // throw. The keep function has no such check and must be set.
      if (rewrite)
        rewrite(&candidate);
      kept.append(candidate);
    }
    // Stays an array even when nothing was kept.
    root["candidate"] = kept;
    if (hold_user_agent)
      root.removeMember("useragent");
    if (hold_user_agent || drop_hash)
      root.removeMember("zrtp-hash");
    return Json::writeString(Json::StreamWriterBuilder(), root);
  }
};

class TwoEnginesTest : public ::testing::Test {
protected:
  // Both engines run on the same thread and share one work folder.
  void Make(const char *adapter_ip) {
    alice_ = std::make_unique<Engine>(&engine_thread_, folder_, adapter_ip);
    bob_ = std::make_unique<Engine>(&engine_thread_, folder_, adapter_ip);
  }
  void TearDown() override {
    // The engines are missing when a test was skipped before Make. The transports go here, while
    // both engines and the fixture's relay still exist.
    if (alice_)
      alice_->manager->DestroyTransport("bob");
    if (bob_)
      bob_->manager->DestroyTransport("alice");
  }

  // Runs the engine thread until `condition` holds, passing descriptions as they become due.
  bool Pump(const std::function<bool()> &condition, int timeout_ms = kConnectWaitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // The condition is tested before the first round, so one that already holds returns without
    // carrying anything.
    while (!condition()) {
      if (std::chrono::steady_clock::now() >= deadline)
        return false;
      engine_thread_.ProcessMessages(5);
      // Carried between message rounds. Each direction has its own filter: to_bob_ applies to what
      // Alice sends.
      Carry(alice_.get(), "bob", bob_.get(), "alice", to_bob_);
      Carry(bob_.get(), "alice", alice_.get(), "bob", to_alice_);
    }
    return true;
  }

  void Carry(Engine *from, const char *peer, Engine *to, const char *self,
             const Signalling &signalling) {
    if (!from->description_due[peer])
      return;
    // Cleared before the description is fetched, so a change reported during the calls below
    // raises it again and is not lost.
    from->description_due[peer] = false;
    const std::string text = from->manager->GetLocalDescription(peer, false);
    to->manager->OnRemoteSignalingData(self, signalling.Filter(text));
  }

  bool Connected(ConnectionState state) {
    return Pump([&] {
      // The path can be up before the keys are agreed, so all four values are waited for.
      return alice_->audio_state == state && bob_->audio_state == state &&
             alice_->zrtp_state == ZrtpSession::kZrtpSecure &&
             bob_->zrtp_state == ZrtpSession::kZrtpSecure;
    });
  }

  // Sends `packets` in order and returns what arrived once the last one did (or the wait ended).
  std::vector<std::pair<bool, Bytes>> Deliver(Engine *from, const char *peer, Engine *to,
                                              const std::vector<Bytes> &packets) {
    // The receiver's list only grows, so this count marks where the packets of this call begin.
    const size_t before = to->Received().size();
    for (const Bytes &packet : packets)
      from->manager->SendTransportMsg(peer, packet.data(), packet.size());
    Pump([&] {
      const auto all = to->Received();
      // The size is compared first because back() on an empty list is undefined. Matching the last
      // packet, not a count, lets the wait end even when earlier ones were dropped, but that
      // packet must be distinct from those before it.
      return all.size() > before && all.back().second == packets.back();
    });
    std::vector<std::pair<bool, Bytes>> all = to->Received();
    return std::vector<std::pair<bool, Bytes>>(all.begin() + before, all.end());
  }

  talk_base::AutoThread engine_thread_;
  talk_base::TempFolder folder_;
  std::unique_ptr<Engine> alice_;
  std::unique_ptr<Engine> bob_;
  Signalling to_bob_;
  Signalling to_alice_;
};

class LoopbackThroughRelayTest : public TwoEnginesTest {
protected:
  void SetUp() override {
    Make("127.0.0.1");
    // Only the UDP host candidate of the audio channel, pointed at the relay.
    auto keep = [](const Json::Value &c) {
      return c["proto"].asString() == "udp" && c["type"].asString() == "local";
    };
    // This filter handles Alice's candidates on their way to Bob, so their owner is Alice.
    to_bob_ = {keep, [this](Json::Value *c) { Redirect(c, UdpRelay::kAlice); }};
    to_alice_ = {keep, [this](Json::Value *c) { Redirect(c, UdpRelay::kBob); }};
    im::SessionAllocPrms no_servers;
    // Started before the transports exist, so the capture covers their traffic from the beginning.
    ASSERT_TRUE(alice_->manager->StartPacketCapture("alice"));
    ASSERT_TRUE(alice_->manager->CreateTransport("bob", alice_.get(), 1, false, false, no_servers));
    ASSERT_TRUE(bob_->manager->CreateTransport("alice", bob_.get(), 2, false, false, no_servers));
  }

  void ConnectSecured() {
    ASSERT_TRUE(Connected(kConnectionStateUdp))
        << "audio " << alice_->audio_state << "/" << bob_->audio_state << ", ZRTP "
        << alice_->zrtp_state << "/" << bob_->zrtp_state;
  }

  // `owner`'s real port goes to the relay; the peer is told the relay's port that faces it.
  void Redirect(Json::Value *candidate, UdpRelay::Side owner) {
    // If Alice listens on 50000 and the relay's socket facing Bob has port 41000, her end is set
    // to 50000 and Bob reads 41000 in her candidate. The port is text in the JSON, hence the
    // conversions.
    relay_.SetEnd(owner, static_cast<uint16_t>(std::stoi((*candidate)["port"].asString())));
    const UdpRelay::Side peer = owner == UdpRelay::kAlice ? UdpRelay::kBob : UdpRelay::kAlice;
    (*candidate)["ip"] = "127.0.0.1";
    (*candidate)["port"] = std::to_string(relay_.port_facing(peer));
  }

  UdpRelay relay_;
};

TEST_F(LoopbackThroughRelayTest, MediaPassBothWaysProtectedWithTheSameSas) {
  ConnectSecured();
  const std::string sas = alice_->manager->GetPeerSas("bob");
  // Checked separately, since two empty strings would also be equal.
  EXPECT_FALSE(sas.empty());
  EXPECT_EQ(sas, bob_->manager->GetPeerSas("alice"));
  EXPECT_EQ(alice_->jb_flags, TransportMgrImpl::kJbFlags) << "the peer's full description";

  // The call that sends these packets takes no kind. The receiver reports audio for payload type
  // 111 and video for 120, and the cases check that.
  struct Case {
    const char *what;
    Engine *from;
    const char *peer;
    Engine *to;
    UdpRelay::Side side;
    Bytes packet;
    bool audio;
  } cases[] = {
      {"audio from Alice", alice_.get(), "bob", bob_.get(), UdpRelay::kAlice, Rtp(111, 1, 7), true},
      {"audio from Bob", bob_.get(), "alice", alice_.get(), UdpRelay::kBob, Rtp(111, 1, 8), true},
      {"video from Alice", alice_.get(), "bob", bob_.get(), UdpRelay::kAlice, Rtp(120, 2, 9),
       false},
  };
  for (const Case &c : cases) {
    const size_t wire_before = relay_.MediaFrom(c.side).size();
    const auto received = Deliver(c.from, c.peer, c.to, {c.packet});
    ASSERT_EQ(received.size(), 1u) << c.what;
    EXPECT_EQ(received[0].second, c.packet) << c.what;
    EXPECT_EQ(received[0].first, c.audio) << c.what;
    const std::vector<Bytes> wire = relay_.MediaFrom(c.side);
    ASSERT_EQ(wire.size(), wire_before + 1) << c.what;
    EXPECT_GT(wire.back().size(), c.packet.size()) << c.what << ": carries a tag";
    // The payload is searched for, not the whole packet, because the header stays readable under
    // SRTP.
    EXPECT_FALSE(Contains(wire.back(), Payload(c.packet))) << c.what << ": not in clear";
  }

  const std::string path = alice_->manager->capture()->path();
  // Stopped before the file is read, so that the capture is finished. It holds what Alice received
  // as well as what she sent, so all three payloads are looked for.
  alice_->manager->StopPacketCapture();
  std::ifstream file(path, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  const Bytes captured((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  for (const Case &c : cases)
    EXPECT_TRUE(Contains(captured, Payload(c.packet))) << c.what << ": captured in clear";
}

TEST_F(LoopbackThroughRelayTest, AlteredAndReplayedPacketsAreDropped) {
  ConnectSecured();
  struct Case {
    const char *what;
    UdpRelay::Mischief mischief;
    size_t delivered;
  } cases[] = {
      {"altered on the wire", UdpRelay::Mischief::kAlter, 0},
      {"replayed", UdpRelay::Mischief::kRepeat, 1},
      {"untouched", UdpRelay::Mischief::kNone, 1},
  };
  // The number runs on through the cases: 11 and 12, 13 and 14, 15 and 16. A number used twice
  // would itself be dropped as a replay.
  uint16_t sequence = 10;
  for (const Case &c : cases) {
    relay_.SetMischief(c.mischief);
    const Bytes packet = Rtp(111, ++sequence, 7);
    // A later untouched packet marks when everything before it has come through.
    const Bytes marker = Rtp(111, ++sequence, 7);
    const auto received = Deliver(alice_.get(), "bob", bob_.get(), {packet, marker});
    ASSERT_FALSE(received.empty()) << c.what;
    ASSERT_EQ(received.back().second, marker) << c.what;
    // The marker plus what got through of the packet: 1 after altering, and 2 after repeating
    // although three datagrams reached Bob.
    EXPECT_EQ(received.size(), 1 + c.delivered) << c.what;
    for (size_t i = 0; i + 1 < received.size(); ++i)
      EXPECT_EQ(received[i].second, packet) << c.what;
  }
}

TEST_F(LoopbackThroughRelayTest, RtcpKeepsItsKindOnTheSharedChannel) {
  ConnectSecured();
  // Sender report of SSRC 7 with one word of payload.
  const Bytes video_rtcp = {0x80, 0xC8, 0, 2, 0, 0, 0, 7, 'v', 'i', 'd', 'e'};
  // Type 201 where the one above has 200. The length field 2 means three words, 12 bytes, and the
  // SSRC is the same in both, so it cannot tell audio from video.
  const Bytes audio_rtcp = {0x80, 0xC9, 0, 2, 0, 0, 0, 7, 'a', 'u', 'd', 'i'};
  struct Case {
    const char *what;
    bool audio;
    Bytes packet;
  } cases[] = {{"video RTCP", false, video_rtcp}, {"audio RTCP", true, audio_rtcp}};
  for (const Case &c : cases) {
    const size_t before = bob_->Received().size();
    alice_->manager->SendMediaPacket("bob", c.audio, true, c.packet.data(), c.packet.size());
    ASSERT_TRUE(Pump([&] { return bob_->Received().size() > before; })) << c.what;
    const auto received = bob_->Received().back();
    EXPECT_EQ(received.second, c.packet) << c.what;
    EXPECT_EQ(received.first, c.audio) << c.what;
  }
}

TEST_F(LoopbackThroughRelayTest, RtcpAppPacketsAreWholeWords) {
  ConnectSecured();
  // The bytes after the four letters are zero.
  const unsigned char data[16] = {'h', 'a', 'n', 'g'};
  const size_t before = bob_->Received().size();
  // Sent first, so if it did go out it would arrive ahead of the whole one and fail the size check
  // below.
  alice_->manager->SendRtcpApp("bob", 1, "XBYE", data, 6);
  alice_->manager->SendRtcpApp("bob", 1, "XBYE", data, 16);
  ASSERT_TRUE(Pump([&] { return bob_->Received().size() > before; }));
  const auto received = bob_->Received();
  ASSERT_EQ(received.size(), before + 1) << "6 bytes are not a whole number of words";
  const Bytes &app = received.back().second;
  // 12 bytes of header and 16 of data make 28, or 7 words, so the length field holds 6.
  ASSERT_EQ(app.size(), 28u);
  // Version 2 in the top bits with subtype 1 in the low five; 204 is the APP packet type. The name
  // follows the SSRC at byte 8.
  EXPECT_EQ(app[0], 0x81);
  EXPECT_EQ(app[1], 204);
  EXPECT_EQ(app[3], 6) << "length in words minus one";
  EXPECT_EQ(std::string(app.begin() + 8, app.begin() + 12), "XBYE");
  EXPECT_TRUE(received.back().first);
}

class LateUserAgentTest : public LoopbackThroughRelayTest {
protected:
  void SetUp() override {
    // Runs first because it assigns to_alice_ as a whole and would clear the flag set below.
    LoopbackThroughRelayTest::SetUp();
    // Descriptions only travel while the test pumps.
    to_alice_.hold_user_agent = true;
  }
};

TEST_F(LateUserAgentTest, HashMissingAfterKeysStopsMediaOnTheWire) {
  // Bob has Alice's hash and is secured, while she has keys but nothing to compare them with.
  ASSERT_TRUE(Pump([&] {
    return alice_->zrtp_state == ZrtpSession::kZrtpSecurePendingHash &&
           bob_->zrtp_state == ZrtpSession::kZrtpSecure;
  })) << "ZRTP "
      << alice_->zrtp_state << "/" << bob_->zrtp_state;
  EXPECT_TRUE(alice_->manager->GetPeerSas("bob").empty()) << "no SAS before the hash";
  // Bob's user agent arrives now, without his hash: as if his signalling never carried one.
  to_alice_.hold_user_agent = false;
  to_alice_.drop_hash = true;
  // Forced to be full: the first description was already spent on the held-back copy, and an
  // incremental one would have no hash to drop.
  alice_->manager->OnRemoteSignalingData(
      "bob", to_alice_.Filter(bob_->manager->GetLocalDescription("alice", true)));
  ASSERT_TRUE(Pump([&] { return alice_->zrtp_state == ZrtpSession::kZrtpNotSecured; }))
      << "ZRTP " << alice_->zrtp_state;

  // Counted before the send, so that even one media datagram would show as a difference.
  const size_t media_before = relay_.MediaFrom(UdpRelay::kAlice).size();
  const Bytes packet = Rtp(111, 1, 7);
  alice_->manager->SendTransportMsg("bob", packet.data(), packet.size());
  // Anything Alice sent before her next connectivity checks has crossed the relay by then.
  const size_t datagrams = relay_.DatagramsFrom(UdpRelay::kAlice);
  EXPECT_TRUE(Pump([&] { return relay_.DatagramsFrom(UdpRelay::kAlice) >= datagrams + 2; }));
  EXPECT_EQ(relay_.MediaFrom(UdpRelay::kAlice).size(), media_before) << "nothing left in clear";
  EXPECT_TRUE(alice_->manager->GetPeerSas("bob").empty());
}

Json::Value Parse(const std::string &text) {
  Json::Value root;
  std::istringstream in(text);
  Json::CharReaderBuilder builder;
  std::string errors;
  EXPECT_TRUE(Json::parseFromStream(builder, in, &root, &errors)) << errors;
  return root;
}

class OneEngineTest : public ::testing::Test {
protected:
  // With a single engine there is nobody to carry descriptions to, so this one just runs messages
  // until the condition holds or 5 s pass.
  bool Pump(const std::function<bool()> &condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
      if (std::chrono::steady_clock::now() >= deadline)
        return false;
      engine_thread_.ProcessMessages(5);
    }
    return true;
  }
  talk_base::AutoThread engine_thread_;
  talk_base::TempFolder folder_;
  im::SessionAllocPrms no_servers_;
};

TEST_F(OneEngineTest, TelephoneCallsNeedTheGatewayCredentials) {
  struct Case {
    const char *what;
    GatewayCredentials gateway;
    bool created;
  } cases[] = {
      {"no credentials", {}, false},
      {"RTCP password missing", {"ab12345678901234", "Pass", "cb12345678901234", ""}, false},
      {"all four set", {"ab12345678901234", "Pass", "cb12345678901234", "PASS"}, true},
  };
  for (const Case &c : cases) {
    // Each case gets a fresh engine, because the credentials are given at construction.
    Engine engine(&engine_thread_, folder_, "127.0.0.1", c.gateway);
    EXPECT_EQ(engine.manager->CreateTransport("+15550100", &engine, 1, true, false, no_servers_),
              c.created)
        << c.what;
    if (!c.created) {
      // A peer can have just one transport, so this would fail if the refused attempt had left an
      // entry behind.
      EXPECT_TRUE(
          engine.manager->CreateTransport("+15550100", &engine, 1, false, false, no_servers_))
          << c.what << ": nothing was kept of the failed one";
    } else {
      // The description is due without anything from the remote side.
      EXPECT_TRUE(Pump([&] { return engine.description_due["+15550100"]; }))
          << c.what << ": announced at once";
    }
    engine.manager->DestroyTransport("+15550100");
  }
}

TEST_F(OneEngineTest, DescriptionsAreFullFirstThenIncremental) {
  Engine engine(&engine_thread_, folder_, "127.0.0.1");
  ASSERT_TRUE(engine.manager->CreateTransport("peer", &engine, 1, false, false, no_servers_));
  EXPECT_FALSE(engine.manager->CreateTransport("peer", &engine, 1, false, false, no_servers_))
      << "one transport per peer";
  EXPECT_EQ(engine.manager->GetLocalDescription("nobody", true), "");
  // Waits for the announcement, so the candidates are there when the first description is taken
  // and none are left over for the incremental one.
  ASSERT_TRUE(Pump([&] { return engine.description_due["peer"]; }));
  struct Case {
    const char *what;
    bool force;
    bool full;
  } cases[] = {{"first", false, true}, {"next", false, false}, {"forced", true, true}};
  size_t first_candidates = 0;
  for (const Case &c : cases) {
    const Json::Value root = Parse(engine.manager->GetLocalDescription("peer", c.force));
    EXPECT_EQ(root["useragent"]["state"].asInt(), TransportMgrImpl::kFlagsStarted) << c.what;
    for (const char *member : {"audio", "jb_flags", "zrtp-hash"})
      EXPECT_EQ(root.isMember(member), c.full) << c.what << ": " << member;
    EXPECT_EQ(root["useragent"].isMember("caps"), c.full) << c.what;
    // The first full description sets the count that the forced one must repeat.
    if (c.full && !first_candidates)
      first_candidates = root["candidate"].size();
    if (c.full)
      EXPECT_EQ(root["candidate"].size(), first_candidates) << c.what << ": all candidates";
    else
      EXPECT_EQ(root["candidate"].size(), 0u) << c.what << ": only new candidates";
  }
  // Without this the comparison above would also hold with no candidates at all.
  EXPECT_GT(first_candidates, 0u);
  engine.manager->SetNetworkFlags(true, false);
  // The state is a set of bits, and turning audio on adds one to the started bit. It is present in
  // an incremental description too.
  EXPECT_EQ(Parse(engine.manager->GetLocalDescription("peer", false))["useragent"]["state"].asInt(),
            TransportMgrImpl::kFlagsStarted | TransportMgrImpl::kFlagAudio);
  engine.manager->DestroyTransport("peer");
}

TEST(TransportMgrRelayListTest, CredentialsFromServersOrSettings) {
  struct Case {
    const char *what;
    std::string username;
    std::string relay_password;
    size_t relays;
    std::string expected_username;
  } cases[] = {
      {"servers carry a user name", "user", "", 1, "user"},
      {"no user name, password set", "", "secret7", 1, "00000000000000000000000000000000"},
      {"no user name, no password", "", "", 0, ""},
  };
  for (const Case &c : cases) {
    im::SessionAllocPrms servers;
    servers.udp_relays = {"127.0.0.1:3478"};
    servers.relay_username = c.username;
    servers.relay_credential = "given";
    servers.relay_id.FromString(std::string(32, '0'));
    const auto relays = TransportMgrImpl::RelayList(servers, c.relay_password);
    ASSERT_EQ(relays.size(), c.relays) << c.what;
    // With neither a user name nor a password the relay is left out, although the servers name
    // one.
    if (c.relays) {
      EXPECT_EQ(relays[0].credentials.username, c.expected_username) << c.what;
    }
  }
}

// Has no setup of its own: the engines are made inside the test, once the TURN server is known to
// run.
class RelayedTest : public TwoEnginesTest {};

TEST_F(RelayedTest, TurnOnlyCandidatesConnectRelayedAndCarryMedia) {
  talk_base::CoturnServer coturn;
  std::string reason;
  // Without a working server the test is skipped, not failed.
  if (!coturn.Start(&reason))
    GTEST_SKIP() << reason;
  // Host candidates on a second loopback address, which the relays give no permission to.
  Make("127.0.0.2");
  // Host candidates are withheld from both sides, so neither is told a direct address.
  auto turn_only = [](const Json::Value &c) { return c["type"].asString() == "turn"; };
  to_bob_ = {turn_only, nullptr};
  to_alice_ = {turn_only, nullptr};
  im::SessionAllocPrms servers;
  servers.udp_relays = {"127.0.0.1:" + std::to_string(coturn.address().port())};
  servers.relay_username = talk_base::CoturnServer::kUser;
  servers.relay_credential = talk_base::CoturnServer::kPassword;
  ASSERT_TRUE(alice_->manager->CreateTransport("bob", alice_.get(), 1, false, false, servers));
  ASSERT_TRUE(bob_->manager->CreateTransport("alice", bob_.get(), 2, false, false, servers));
  ASSERT_TRUE(Connected(kConnectionStateRelayed))
      << "audio " << alice_->audio_state << "/" << bob_->audio_state << ", ZRTP "
      << alice_->zrtp_state << "/" << bob_->zrtp_state;
  const Bytes packet = Rtp(111, 1, 7);
  // Sent from Bob to Alice, so the packet crosses the relayed path and must come out unchanged.
  const auto received = Deliver(bob_.get(), "alice", alice_.get(), {packet});
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].second, packet);
}

} // namespace
} // namespace voip
