/*
 * Runs complete call engines against each other over loopback sockets and checks what reaches the
 * far end, the wire, the observer and the statistics. Each Engine joins one TransportMgrImpl with
 * recorders of its callbacks, and the fixtures carry descriptions between engines by hand, so a
 * test can filter, redirect or change them on the way. The test's thread doubles as the engine
 * thread: messages posted to it are handled while a Pump waits, and a description travels when its
 * due flag is seen there. Media packets arrive on the manager's "network" thread instead, so that
 * record is kept under a lock. In the relay fixtures a UdpRelay with a thread of its own forwards,
 * records and tampers with the datagrams between the two ends.
 */
#include "libvoip/transport_manager/transport_mgr_impl.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/byte_buffer.h"
#include "base/thread.h"
#include "testing/coturn_server.h"
#include "testing/loopback_adapter.h"
#include "testing/temp_folder.h"
#include "testing/tshark.h"
#include "testing/wait_until.h"
#include "transport/stun_message.h"

namespace voip {
namespace {

using Bytes = std::vector<uint8_t>;

// An upper bound rather than a delay: a wait ends as soon as its condition holds, so only a
// failing one takes the whole 15 seconds.
constexpr int kConnectWaitMs = 15000;

// An audio-sized RTP packet whose payload is readable text.
Bytes Rtp(uint8_t payload_type, uint16_t sequence, uint32_t ssrc) {
  // Version 2 without padding, extension or contributing sources, so the header is exactly 12
  // bytes, as Payload() assumes. The sequence number goes high byte first and the timestamp is 160
  // in each packet.
  Bytes packet = {
      0x80, payload_type, static_cast<uint8_t>(sequence >> 8), static_cast<uint8_t>(sequence), 0, 0,
      0,    160};
  // The SSRC fills bytes 8 to 11, high byte first: 7 becomes 0, 0, 0, 7.
  for (int shift = 24; shift >= 0; shift -= 8)
    packet.push_back(static_cast<uint8_t>(ssrc >> shift));
  // The sequence number is part of the text, so packets with different numbers also differ in
  // their payload and can be told apart on arrival.
  const std::string text = "clear voice payload #" + std::to_string(sequence) + " ";
  // Fills up to 172 bytes, which is above the 100 bytes UdpRelay asks of a media datagram. The
  // index counts from the packet's start, so the payload begins at text[12], the word "payload".
  while (packet.size() < 12 + 160)
    packet.push_back(static_cast<uint8_t>(text[packet.size() % text.size()]));
  return packet;
}

// An empty needle would be found in any non-empty haystack; the callers pass 160-byte payloads.
bool Contains(const Bytes &haystack, const Bytes &needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
         haystack.end();
}

// Skips the fixed 12-byte header. SRTP leaves that header readable, so a search for clear media
// has to look for the payload alone.
Bytes Payload(const Bytes &rtp) { return Bytes(rtp.begin() + 12, rtp.end()); }

// A UDP socket pair that stands between two peers: each side sees the other at the socket that
// faces it. Records every datagram and can alter or repeat the next media packet.
class UdpRelay {
public:
  // The values index the two-element arrays below, and the constructor and Run() walk them in a
  // loop.
  enum Side { kAlice = 0, kBob = 1 };

  UdpRelay() {
    for (int side : {kAlice, kBob}) {
      sockets_[side] = socket(AF_INET, SOCK_DGRAM, 0);
      sockaddr_in address = {};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      // Port 0 lets the system choose a free port, so parallel runs don't collide; getsockname()
      // then reads back which one it was.
      bind(sockets_[side], reinterpret_cast<sockaddr *>(&address), sizeof(address));
      socklen_t length = sizeof(address);
      getsockname(sockets_[side], reinterpret_cast<sockaddr *>(&address), &length);
      ports_[side] = ntohs(address.sin_port);
    }
    // Started last, when both sockets and ports are set: Run() and Forward() read those arrays
    // without a lock.
    thread_ = std::thread([this] { Run(); });
  }
  // The order matters: the thread has to be joined before the sockets are closed, or Run() could
  // poll a closed or reused descriptor. The 20 ms poll timeout bounds how long the join takes.
  ~UdpRelay() {
    stop_ = true;
    thread_.join();
    for (int fd : sockets_)
      close(fd);
  }

  // The port at which `side` sees its peer.
  uint16_t port_facing(Side side) const { return ports_[side]; }
  // Called on the test's thread while the relay already runs, hence the atomic. Until a side's
  // port is set, datagrams meant for it are counted and recorded but not forwarded.
  void SetEnd(Side side, uint16_t port) { ends_[side] = port; }
  uint16_t end(Side side) const { return ends_[side]; }
  enum class Mischief { kNone, kAlter, kRepeat };
  // Good for one media datagram, whichever side sends it; Forward() then resets the order to
  // kNone.
  void SetMischief(Mischief mischief) { mischief_ = mischief; }

  size_t DatagramsFrom(Side side) const { return datagrams_[side]; }
  // Media datagrams (RTP version 2, longer than 100 bytes) sent by `side`.
  std::vector<Bytes> MediaFrom(Side side) {
    // The copy is made under the lock, so the caller can inspect it while the relay thread goes on
    // appending.
    std::lock_guard<std::mutex> hold(lock_);
    return media_[side];
  }

private:
  void Run() {
    pollfd fds[2] = {{sockets_[kAlice], POLLIN, 0}, {sockets_[kBob], POLLIN, 0}};
    while (!stop_) {
      // A timeout and a poll error are treated alike: go round and look at stop_ again.
      if (poll(fds, 2, 20) <= 0)
        continue;
      for (int side : {kAlice, kBob}) {
        if (!(fds[side].revents & POLLIN))
          continue;
        // Larger than the biggest UDP payload, so no datagram is cut short.
        Bytes datagram(65536);
        const ssize_t size = recv(sockets_[side], datagram.data(), datagram.size(), 0);
        if (size <= 0)
          continue;
        datagram.resize(static_cast<size_t>(size));
        Forward(static_cast<Side>(side), datagram);
      }
    }
  }

  // What comes in at the socket facing the sender goes out through the socket facing the receiver.
  // The receiver thus sees the source port it was told for its peer, which keeps the route it
  // knows and the route it observes the same.
  void Forward(Side from, Bytes datagram) {
    const Side to = from == kAlice ? kBob : kAlice;
    // Counts datagrams of every kind, connectivity checks and key exchange included, and also
    // those dropped below for want of a destination.
    ++datagrams_[from];
    int copies = 1;
    // The top two bits hold the RTP version: 0x80 & 0xC0 is 0x80, while a ZRTP packet starting
    // with 0x10 gives 0 and STUN starts with two zero bits. RTCP has version 2 as well; the length
    // keeps the tests' short RTCP packets out.
    if (datagram.size() > 100 && (datagram[0] & 0xC0) == 0x80) {
      std::lock_guard<std::mutex> hold(lock_);
      // Recorded before any mischief, so MediaFrom() shows what the sender put on the wire, once
      // per datagram even when it is sent on twice.
      media_[from].push_back(datagram);
      // Reads and clears the order in one step, so exactly one media datagram takes it.
      const Mischief mischief = mischief_.exchange(Mischief::kNone);
      // Byte 40 lies in the payload, past the 12-byte header, and exists because the datagram is
      // longer than 100 bytes. One flipped bit is enough to make the authentication tag wrong
      // while the header still reads as the same packet.
      if (mischief == Mischief::kAlter)
        datagram[40] ^= 0x01;
      else if (mischief == Mischief::kRepeat)
        copies = 2;
    }
    // The receiver's candidate has not been carried yet, so its port is unknown.
    if (ends_[to] == 0)
      return;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(ends_[to]);
    for (int i = 0; i < copies; ++i)
      sendto(sockets_[to], datagram.data(), datagram.size(), 0,
             reinterpret_cast<sockaddr *>(&address), sizeof(address));
  }

  int sockets_[2] = {-1, -1};
  // In host byte order, and written by the constructor alone.
  uint16_t ports_[2] = {0, 0};
  // Each side's real port in host byte order, with 0 for not yet known.
  std::atomic<uint16_t> ends_[2] = {{0}, {0}};
  std::atomic<size_t> datagrams_[2] = {{0}, {0}};
  std::atomic<bool> stop_{false};
  std::atomic<Mischief> mischief_{Mischief::kNone};
  // Guards media_, which the relay thread fills and the test reads; the other values shared by the
  // two threads are atomics.
  std::mutex lock_;
  std::vector<Bytes> media_[2];
  std::thread thread_;
};

// What the statistics hear of one engine's calls, by call id; reports come on the engine thread.
class RecordedStats : public call_stat::MediaCallStat {
public:
  // A later report for the same call replaces the earlier one. A call without a report reads as an
  // empty string through operator[].
  void ReportStunServer(int call_id, const std::string &server) override { stun[call_id] = server; }
  void ReportRelayServers(int call_id,
                          const std::vector<cricket::RelayServerConfig> &list) override {
    relays[call_id] = list.size();
  }
  void ReportPeerMediaState(int call_id, bool audio, bool video) override {
    // Keeps the whole sequence, so a test sees repeated reports too: audio alone is "A-", both are
    // "AV", neither is "--".
    peer_media[call_id].push_back(std::string(audio ? "A" : "-") + (video ? "V" : "-"));
  }
  void ReportZrtpState(int call_id, int state, int code) override {
    zrtp[call_id].push_back({state, code});
  }
  std::pair<int, int> LastZrtp(int call_id) {
    // The pair of -1 stands for no report yet, so a test comparing with a real state fails
    // readably instead of reading the back of an empty vector.
    return zrtp[call_id].empty() ? std::make_pair(-1, -1) : zrtp[call_id].back();
  }
  std::map<int, std::string> stun;
  std::map<int, size_t> relays;
  std::map<int, std::vector<std::pair<int, int>>> zrtp;
  std::map<int, std::vector<std::string>> peer_media;
};

// One engine's worth: a manager with its observer, its session's packet receiver and its
// statistics.
class Engine : public TransportMgrObserver, public MediaPacketsReceiver {
public:
  // The manager and the statistics callback both keep this object's address, so an Engine has to
  // stay where it was built; the fixtures hold it by unique_ptr and the single-engine tests as a
  // local.
  Engine(talk_base::Thread *engine_thread, const talk_base::TempFolder &folder,
         const char *adapter_ip,
         const std::function<void(TransportMgrSettings *)> &adjust = nullptr) {
    TransportMgrSettings settings;
    settings.work_directory = folder.path();
    settings.library_build = "test build";
    settings.library_build_number = 3847;
    settings.adapters = talk_base::LoopbackAdapter(adapter_ip);
    settings.call_stat = [this] { return &stats; };
    // Runs after the defaults and before the manager is made, because the manager holds its
    // settings as a constant member and later changes would not reach it.
    if (adjust)
      adjust(&settings);
    voip2::CodecSettings codecs;
    codecs.audio = {"opus"};
    manager = std::make_unique<TransportMgrImpl>(this, engine_thread, codecs, settings);
  }

  // Both announcements set the same flag. Several that come before the next look merge into one
  // description, which loses nothing because a description holds all that was gathered since the
  // last one.
  void OnTransportReady(const std::string &peer) override { description_due[peer] = true; }
  void OnLocalDescriptionChanged(const std::string &peer) override { description_due[peer] = true; }
  void OnConnectionStateChanged(const std::string &, ConnectionState audio,
                                ConnectionState) override {
    // One value for the whole engine, whatever the peer; the video state is not kept.
    audio_state = audio;
  }
  void OnRemoteMediaChanged(const std::string &, bool audio, bool video) override {
    events.push_back(std::string("media ") + (audio ? "A" : "-") + (video ? "V" : "-"));
  }
  void OnRemoteStreamValue(const std::string &, unsigned value) override {
    jb_flags = value;
    events.push_back("jb " + std::to_string(value));
  }
  void OnZrtpStateChanged(const std::string &, ZrtpSession::ZrtpState state) override {
    // Also one value for all peers. For an engine with two transports, such as Carol's, it tells
    // what came last, so those tests ask for the SAS of each peer instead.
    zrtp_state = state;
  }
  void OnMediaPacket(const std::string &, bool audio, const uint8_t *data, size_t length) override {
    // Called on "network" while the test's thread may be in Received(). The bytes are copied
    // before returning, and the pointer is not kept.
    std::lock_guard<std::mutex> hold(lock);
    received.push_back({audio, Bytes(data, data + length)});
  }
  std::vector<std::pair<bool, Bytes>> Received() {
    // Returns a copy, so the caller can index and compare without holding up the network thread.
    std::lock_guard<std::mutex> hold(lock);
    return received;
  }

  RecordedStats stats;
  std::unique_ptr<TransportMgrImpl> manager;
  std::map<std::string, bool> description_due;
  ConnectionState audio_state = kConnectionStateInitial;
  int zrtp_state = ZrtpSession::kZrtpInitial;
  unsigned jb_flags = 0;
  // The peer's media flags and "jb_flags" as the observer heard them.
  std::vector<std::string> events;
  // Guards received alone; the other records are used on the engine thread.
  std::mutex lock;
  std::vector<std::pair<bool, Bytes>> received;
};

// Carries the transport part of the signalling data between two engines, keeping only the
// candidates `keep` accepts, each rewritten by `rewrite`.
struct Signalling {
  // Has to be set before a description with candidates passes, since Filter() calls it unchecked.
  // An empty `rewrite` is allowed and leaves the candidates as they are.
  std::function<bool(const Json::Value &)> keep;
  std::function<void(Json::Value *)> rewrite;
  // While set, the user agent part (and with it the Hello hash) is held back.
  bool hold_user_agent = false;
  // Takes out the Hello hash but lets the user agent through, unlike hold_user_agent, which
  // removes both.
  bool drop_hash = false;

  // Returns the description with its candidates filtered and rewritten and the held parts removed;
  // the other members pass unchanged. Text that doesn't parse fails the test.
  std::string Filter(const std::string &text) const {
    Json::Value root;
    std::istringstream in(text);
    Json::CharReaderBuilder builder;
    std::string errors;
    EXPECT_TRUE(Json::parseFromStream(builder, in, &root, &errors)) << errors;
    Json::Value kept(Json::arrayValue);
    // Each candidate is a copy, so rewriting it doesn't touch the array being walked. A
    // description without candidates yields no rounds.
    for (Json::Value candidate : root["candidate"]) {
      if (!keep(candidate))
        continue;
      if (rewrite)
        rewrite(&candidate);
      kept.append(candidate);
    }
    // Set even when nothing was kept: the description still travels, because it may carry the user
    // agent and the hash.
    root["candidate"] = kept;
    if (hold_user_agent)
      root.removeMember("useragent");
    if (hold_user_agent || drop_hash)
      root.removeMember("zrtp-hash");
    return Json::writeString(Json::StreamWriterBuilder(), root);
  }
};

// Two engines that share one engine thread and know each other as "bob" and "alice". Making them
// is left to the derived test, which chooses the adapter address and may skip before any engine
// exists.
class TwoEnginesTest : public ::testing::Test {
protected:
  void Make(const char *adapter_ip) {
    alice_ = std::make_unique<Engine>(&engine_thread_, folder_, adapter_ip);
    bob_ = std::make_unique<Engine>(&engine_thread_, folder_, adapter_ip);
  }
  // The engines are null when a test was skipped before Make().
  void TearDown() override {
    if (alice_)
      alice_->manager->DestroyTransport("bob");
    if (bob_)
      bob_->manager->DestroyTransport("alice");
  }

  // Runs the engine thread until `condition` holds, passing descriptions as they become due.
  bool Pump(const std::function<bool()> &condition, int timeout_ms = kConnectWaitMs) {
    // Descriptions are carried before the condition is looked at, in every round, so the
    // signalling goes on for as long as the test waits.
    return talk_base::WaitUntil(
        &engine_thread_,
        [&] {
          Carry(alice_.get(), "bob", bob_.get(), "alice", to_bob_);
          Carry(bob_.get(), "alice", alice_.get(), "bob", to_alice_);
          return condition();
        },
        timeout_ms);
  }

  // `peer` names the transport at the sending engine and `self` the one at the receiving engine:
  // Alice's transport "bob" talks to Bob's transport "alice".
  void Carry(Engine *from, const char *peer, Engine *to, const char *self,
             const Signalling &signalling) {
    if (!from->description_due[peer])
      return;
    // Cleared before the description is read, so an announcement made during the read is kept for
    // the next round.
    from->description_due[peer] = false;
    // Not forced, so after the first one the text holds only what is new. What the filter removes
    // here is not offered again by later incremental descriptions.
    const std::string text = from->manager->GetLocalDescription(peer, false);
    to->manager->OnRemoteSignalingData(self, signalling.Filter(text));
  }

  // Waits for the exact route as well as for keys at both ends: a call connected another way does
  // not count, and neither does one that is secure at one end alone.
  bool Connected(ConnectionState state) {
    return Pump([&] {
      return alice_->audio_state == state && bob_->audio_state == state &&
             alice_->zrtp_state == ZrtpSession::kZrtpSecure &&
             bob_->zrtp_state == ZrtpSession::kZrtpSecure;
    });
  }

  // Sends `packets` in order and returns what arrived once the last one did (or the wait ended).
  std::vector<std::pair<bool, Bytes>> Deliver(Engine *from, const char *peer, Engine *to,
                                              const std::vector<Bytes> &packets) {
    // Remembered first, so that packets from earlier deliveries are left out of the result.
    const size_t before = to->Received().size();
    for (const Bytes &packet : packets)
      from->manager->SendTransportMsg(peer, packet.data(), packet.size());
    Pump([&] {
      // Compares the newest arrival with the last packet sent, so that packet has to differ from
      // the ones before it. If it is lost the wait runs out and the partial result is returned,
      // which is why callers check the size or the last element.
      const auto all = to->Received();
      return all.size() > before && all.back().second == packets.back();
    });
    std::vector<std::pair<bool, Bytes>> all = to->Received();
    return std::vector<std::pair<bool, Bytes>>(all.begin() + before, all.end());
  }

  // Declared before the engines and so destroyed after them: each manager keeps a pointer to this
  // thread.
  talk_base::AutoThread engine_thread_;
  talk_base::TempFolder folder_;
  std::unique_ptr<Engine> alice_;
  std::unique_ptr<Engine> bob_;
  Signalling to_bob_;
  Signalling to_alice_;
};

// Sends all traffic between Alice and Bob through a UdpRelay by rewriting the one kind of
// candidate it lets pass. Neither end learns the other's real port from signalling.
class LoopbackThroughRelayTest : public TwoEnginesTest {
protected:
  void SetUp() override {
    Make("127.0.0.1");
    // Only the UDP host candidate of the audio channel, pointed at the relay.
    auto keep = [](const Json::Value &c) {
      return c["proto"].asString() == "udp" && c["type"].asString() == "local";
    };
    // to_bob_ carries Alice's candidates, so Alice is their owner, and to_alice_ the other way
    // round. Swapping the two would send each end's datagrams back to itself.
    to_bob_ = {keep, [this](Json::Value *c) { Redirect(c, UdpRelay::kAlice); }};
    to_alice_ = {keep, [this](Json::Value *c) { Redirect(c, UdpRelay::kBob); }};
    im::SessionAllocPrms no_servers;
    // Started before the transport exists, so that the capture covers the call from its beginning;
    // Alice's end alone is captured.
    ASSERT_TRUE(alice_->manager->StartPacketCapture("alice"));
    // The call ids, 1 for Alice and 2 for Bob, are the keys under which the tests look up each
    // engine's statistics.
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
    // With Alice on port 5000 and the relay facing her at 6000 and Bob at 6001, her end becomes
    // 5000 and Bob is told 6001. What he sends there leaves from 6000 for 5000. If several
    // candidates pass the filter, the last one sets the end.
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
  EXPECT_FALSE(sas.empty());
  // The SAS is derived from the key exchange, so equal strings mean both ends share one ZRTP
  // session with no one between them.
  EXPECT_EQ(sas, bob_->manager->GetPeerSas("alice"));
  EXPECT_EQ(alice_->jb_flags, TransportMgrImpl::kJbFlags) << "the peer's full description";
  EXPECT_EQ(alice_->stats.LastZrtp(1), std::make_pair(1, 0));
  EXPECT_EQ(bob_->stats.LastZrtp(2), std::make_pair(1, 0));

  // SendTransportMsg is given no kind, so the payload type has to decide: 111 must arrive as audio
  // and 120 as video, though both travel over the one path the relay offers.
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
    // Exactly one more media datagram: the packet went through the relay once and by no other path
    // that the relay could see.
    ASSERT_EQ(wire.size(), wire_before + 1) << c.what;
    EXPECT_GT(wire.back().size(), c.packet.size()) << c.what << ": carries a tag";
    EXPECT_FALSE(Contains(wire.back(), Payload(c.packet))) << c.what << ": not in clear";
  }

  // Taken while the capture runs, so that the object behind the manager's pointer is not used
  // after the stop; the file is read after it.
  const std::string path = alice_->manager->capture()->path();
  alice_->manager->StopPacketCapture();
  std::ifstream file(path, std::ios::binary);
  const Bytes captured((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Bob's packet is among the cases, so this covers received packets after decryption as well as
  // sent ones before encryption.
  for (const Case &c : cases)
    EXPECT_TRUE(Contains(captured, Payload(c.packet))) << c.what << ": captured in clear";
}

TEST_F(LoopbackThroughRelayTest, AlteredAndReplayedPacketsAreDropped) {
  ConnectSecured();
  // `delivered` counts the copies of the first packet that should arrive: none when altered, one
  // of the two when repeated, and one when left alone.
  struct Case {
    const char *what;
    UdpRelay::Mischief mischief;
    size_t delivered;
  } cases[] = {
      {"altered on the wire", UdpRelay::Mischief::kAlter, 0},
      {"replayed", UdpRelay::Mischief::kRepeat, 1},
      {"untouched", UdpRelay::Mischief::kNone, 1},
  };
  // Grows through all the cases, giving 11 and 12, then 13 and 14, then 15 and 16. No number is
  // used twice by the sender, so a repeat can come from the relay alone.
  uint16_t sequence = 10;
  for (const Case &c : cases) {
    // Ordered before sending: the first packet uses it up, so the marker behind it passes
    // unchanged.
    relay_.SetMischief(c.mischief);
    const Bytes packet = Rtp(111, ++sequence, 7);
    // A later untouched packet marks when everything before it has come through.
    const Bytes marker = Rtp(111, ++sequence, 7);
    const auto received = Deliver(alice_.get(), "bob", bob_.get(), {packet, marker});
    ASSERT_FALSE(received.empty()) << c.what;
    ASSERT_EQ(received.back().second, marker) << c.what;
    // The marker adds one: an altered packet gives 1 + 0, a repeated one 1 + 1, since the second
    // copy has to be dropped.
    EXPECT_EQ(received.size(), 1 + c.delivered) << c.what;
    // Looks at everything before the marker, which is the last element.
    for (size_t i = 0; i + 1 < received.size(); ++i)
      EXPECT_EQ(received[i].second, packet) << c.what;
  }
}

TEST_F(LoopbackThroughRelayTest, RtcpKeepsItsKindOnTheSharedChannel) {
  ConnectSecured();
  // Sender report of SSRC 7 with one word of payload.
  const Bytes video_rtcp = {0x80, 0xC8, 0, 2, 0, 0, 0, 7, 'v', 'i', 'd', 'e'};
  // A receiver report (type 201) with the same layout: 12 bytes are three words, and the length
  // field holds one less, 2. The payloads differ so that the two packets can't be mistaken for
  // each other.
  const Bytes audio_rtcp = {0x80, 0xC9, 0, 2, 0, 0, 0, 7, 'a', 'u', 'd', 'i'};
  struct Case {
    const char *what;
    bool audio;
    Bytes packet;
  } cases[] = {{"video RTCP", false, video_rtcp}, {"audio RTCP", true, audio_rtcp}};
  for (const Case &c : cases) {
    const size_t before = bob_->Received().size();
    // The kind is passed in, because the second byte of an RTCP packet names the report type and
    // doesn't tell audio from video. The receiving end has to recover it on its own.
    alice_->manager->SendMediaPacket("bob", c.audio, true, c.packet.data(), c.packet.size());
    ASSERT_TRUE(Pump([&] { return bob_->Received().size() > before; })) << c.what;
    const auto received = bob_->Received().back();
    EXPECT_EQ(received.second, c.packet) << c.what;
    EXPECT_EQ(received.first, c.audio) << c.what;
  }
}

// The engine's hang-up notice to a telephone gateway, as the gateway reads it.
TEST_F(LoopbackThroughRelayTest, RtcpAppPacketsAreWholeWords) {
  ConnectSecured();
  const unsigned char data[16] = {'h', 'a', 'n', 'g'};
  const size_t before = bob_->Received().size();
  // The refused size goes first: had it been sent, it would normally be in the list by the time
  // the 16-byte one arrives, and the count would show it.
  alice_->manager->SendRtcpApp("bob", 1, "BYE ", data, 6);
  alice_->manager->SendRtcpApp("bob", 1, "BYE ", data, 16);
  ASSERT_TRUE(Pump([&] { return bob_->Received().size() > before; }));
  const auto received = bob_->Received();
  ASSERT_EQ(received.size(), before + 1) << "6 bytes are not a whole number of words";
  const Bytes &app = received.back().second;
  // 4 bytes of header, 4 of SSRC, 4 of name and 16 of data make 28, or seven words, so the length
  // field reads 6.
  ASSERT_EQ(app.size(), 28u);
  // Version 2 in the top bits (0x80) plus the subtype 1 in the low five; 204 is the RTCP type of
  // application packets.
  EXPECT_EQ(app[0], 0x81);
  EXPECT_EQ(app[1], 204);
  EXPECT_EQ(app[3], 6) << "length in words minus one";
  // The characters "BYE " are 42 59 45 20. Taken with the first byte lowest they form 0x20455942,
  // and writing that value high byte first reverses them on the wire.
  EXPECT_EQ(Bytes(app.begin() + 8, app.begin() + 12), (Bytes{0x20, 0x45, 0x59, 0x42}))
      << "the name 0x20455942";
  EXPECT_EQ(Bytes(app.begin() + 12, app.end()), Bytes(data, data + 16));
  EXPECT_TRUE(received.back().first);
}

// A standard analyser reads the call's capture: clear media between the ports of the route.
TEST_F(LoopbackThroughRelayTest, TsharkReadsTheCallCapture) {
  const std::string missing = talk_base::TsharkMissing();
  // The analyser is an outside program, so a machine without it skips the test, with the reason,
  // instead of failing.
  if (!missing.empty())
    GTEST_SKIP() << missing;
  ConnectSecured();
  // Each packet is waited for before the next is sent, which fixes the order of the records
  // compared below.
  ASSERT_EQ(Deliver(alice_.get(), "bob", bob_.get(), {Rtp(111, 1, 7)}).size(), 1u);
  ASSERT_EQ(Deliver(bob_.get(), "alice", alice_.get(), {Rtp(111, 1, 8)}).size(), 1u);
  const std::string path = alice_->manager->capture()->path();
  alice_->manager->StopPacketCapture();
  std::string output, error;
  ASSERT_TRUE(talk_base::TsharkFields(path, "udp.srcport udp.dstport udp.length", &output, &error))
      << error;
  // The capture shows the ports as Alice's socket sees them: her own real one and the relay's that
  // faces her, not Bob's.
  const std::string alice = std::to_string(relay_.end(UdpRelay::kAlice));
  const std::string relay = std::to_string(relay_.port_facing(UdpRelay::kAlice));
  // The 172-byte packets, sent then received, and the end markers of the session.
  EXPECT_EQ(output,
            alice + "," + relay + ",180\n" + relay + "," + alice + ",180\n0,0,12\n0,0,12\n");
}

// Holds back what Bob says about himself, while Alice's descriptions pass whole. Bob can therefore
// check her hash and she can't check his.
class LateUserAgentTest : public LoopbackThroughRelayTest {
protected:
  void SetUp() override {
    // Has to come first: the base assigns to_alice_ as a whole, which would put hold_user_agent
    // back to false.
    LoopbackThroughRelayTest::SetUp();
    // Descriptions only travel while the test pumps.
    to_alice_.hold_user_agent = true;
  }
};

TEST_F(LateUserAgentTest, HashMissingAfterKeysStopsMediaOnTheWire) {
  // The ends differ on purpose: Bob is secure, while Alice has keys but waits for the hash to
  // check them against.
  ASSERT_TRUE(Pump([&] {
    return alice_->zrtp_state == ZrtpSession::kZrtpSecurePendingHash &&
           bob_->zrtp_state == ZrtpSession::kZrtpSecure;
  })) << "ZRTP "
      << alice_->zrtp_state << "/" << bob_->zrtp_state;
  EXPECT_TRUE(alice_->manager->GetPeerSas("bob").empty()) << "no SAS before the hash";
  // Bob's user agent arrives now, without his hash: as if his signalling never carried one.
  to_alice_.hold_user_agent = false;
  // Forced full, because Bob's first description has already been read and an incremental one
  // would leave out his capabilities.
  to_alice_.drop_hash = true;
  alice_->manager->OnRemoteSignalingData(
      "bob", to_alice_.Filter(bob_->manager->GetLocalDescription("alice", true)));
  ASSERT_TRUE(Pump([&] { return alice_->zrtp_state == ZrtpSession::kZrtpNotSecured; }))
      << "ZRTP " << alice_->zrtp_state;
  // The whole history is compared, so a moment in which Alice reported herself secure would fail
  // the test too.
  EXPECT_EQ(alice_->stats.zrtp[1],
            (std::vector<std::pair<int, int>>{
                {ZrtpSession::kZrtpSecurePendingHash, 0},
                {ZrtpSession::kZrtpNotSecured, ZrtpSession::kCodeNoPeerHash}}));

  // Taken before the send, so that the later comparison covers this one packet.
  const size_t media_before = relay_.MediaFrom(UdpRelay::kAlice).size();
  const Bytes packet = Rtp(111, 1, 7);
  alice_->manager->SendTransportMsg("bob", packet.data(), packet.size());
  // Anything Alice sent before her next connectivity checks has crossed the relay by then.
  const size_t datagrams = relay_.DatagramsFrom(UdpRelay::kAlice);
  // That nothing was sent can't be waited for directly, so the test waits for two later datagrams
  // from Alice and looks at the media count after them.
  EXPECT_TRUE(Pump([&] { return relay_.DatagramsFrom(UdpRelay::kAlice) >= datagrams + 2; }));
  EXPECT_EQ(relay_.MediaFrom(UdpRelay::kAlice).size(), media_before) << "nothing left in clear";
  EXPECT_TRUE(alice_->manager->GetPeerSas("bob").empty());
}

// A parse failure marks the test as failed but still returns, since a function with a result can't
// use ASSERT; callers then go on with whatever was read.
Json::Value Parse(const std::string &text) {
  Json::Value root;
  std::istringstream in(text);
  Json::CharReaderBuilder builder;
  std::string errors;
  EXPECT_TRUE(Json::parseFromStream(builder, in, &root, &errors)) << errors;
  return root;
}

// Carol stands between Alice and Bob with a transport, and so a ZRTP session, towards each:
// her "alice" faces Alice, her "bob" faces Bob, and the test carries their signalling.
class ThirdPartyTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (auto *engine : {&alice_, &bob_, &carol_})
      *engine = std::make_unique<Engine>(&engine_thread_, folder_, "127.0.0.1");
    im::SessionAllocPrms no_servers;
    ASSERT_TRUE(alice_->manager->CreateTransport("bob", alice_.get(), 1, false, false, no_servers));
    ASSERT_TRUE(bob_->manager->CreateTransport("alice", bob_.get(), 2, false, false, no_servers));
    // Both of Carol's transports share call id 3 and one receiver, so her statistics mix the two
    // legs; the tests judge her by the SAS of each peer.
    for (const char *peer : {"alice", "bob"})
      ASSERT_TRUE(
          carol_->manager->CreateTransport(peer, carol_.get(), 3, false, false, no_servers));
  }
  void TearDown() override {
    alice_->manager->DestroyTransport("bob");
    bob_->manager->DestroyTransport("alice");
    for (const char *peer : {"alice", "bob"})
      carol_->manager->DestroyTransport(peer);
  }

  // With `pass_hashes_on`, Carol signals to each side the Hello hash of the other side (kept
  // under its name) instead of her own; her descriptions then wait until she has that hash.
  bool Pump(const std::function<bool()> &condition, bool pass_hashes_on) {
    // `peer` and `as`: the names of the transports at the two ends.
    struct Route {
      // The first two routes lead to Carol and the last two away from her. `far_end` is set on
      // hers alone and names the party whose hash she may pass on.
      Engine *from;
      const char *peer;
      Engine *to;
      const char *as;
      const char *far_end;
    } routes[] = {{alice_.get(), "bob", carol_.get(), "alice", nullptr},
                  {bob_.get(), "alice", carol_.get(), "bob", nullptr},
                  {carol_.get(), "alice", alice_.get(), "bob", "bob"},
                  {carol_.get(), "bob", bob_.get(), "alice", "alice"}};
    return talk_base::WaitUntil(
        &engine_thread_,
        [&] {
          for (const Route &route : routes) {
            const bool rewrite = pass_hashes_on && route.far_end;
            // Skipping leaves the due flag set, so a description of Carol's that lacks the other
            // side's hash is tried again in the next round.
            if (!route.from->description_due[route.peer] ||
                (rewrite && !hashes_.count(route.far_end)))
              continue;
            route.from->description_due[route.peer] = false;
            Json::Value root = Parse(route.from->manager->GetLocalDescription(route.peer, false));
            // Present in full descriptions only, so incremental ones pass through untouched.
            if (root.isMember("zrtp-hash")) {
              // A hash on its way to Carol is stored under the name she has for its sender.
              // Alice's is kept as "alice", and Carol's description for Bob, whose far end is
              // "alice", is then given that one.
              if (!route.far_end)
                hashes_[route.as] = root["zrtp-hash"].asString();
              else if (rewrite)
                root["zrtp-hash"] = hashes_[route.far_end];
            }
            route.to->manager->OnRemoteSignalingData(
                route.as, Json::writeString(Json::StreamWriterBuilder(), root));
          }
          return condition();
        },
        15000);
  }

  talk_base::AutoThread engine_thread_;
  talk_base::TempFolder folder_;
  std::unique_ptr<Engine> alice_, bob_, carol_;
  // Hello hashes by the name of the party they belong to. They are collected in both modes and
  // used when Carol passes them on.
  std::map<std::string, std::string> hashes_;
};

TEST_F(ThirdPartyTest, SignalledHashesPassedOnCatchTheRelay) {
  // Alice's key exchange is with Carol, while the signalled hash is Bob's, so the Hello she
  // received can't match it; the same holds for Bob.
  ASSERT_TRUE(Pump(
      [&] {
        return alice_->zrtp_state == ZrtpSession::kZrtpNotSecured &&
               bob_->zrtp_state == ZrtpSession::kZrtpNotSecured;
      },
      true))
      << "ZRTP " << alice_->zrtp_state << "/" << bob_->zrtp_state;
  // The state is made an int so that the pair compares with the recorded pairs of ints.
  const auto mismatch =
      std::make_pair(int{ZrtpSession::kZrtpNotSecured}, ZrtpSession::kCodeHashMismatch);
  EXPECT_EQ(alice_->stats.LastZrtp(1), mismatch);
  EXPECT_EQ(bob_->stats.LastZrtp(2), mismatch);
  // With the session refused there is no string for the users to compare, so a broken check can't
  // be taken for a good one.
  EXPECT_TRUE(alice_->manager->GetPeerSas("bob").empty());
  EXPECT_TRUE(bob_->manager->GetPeerSas("alice").empty());
}

TEST_F(ThirdPartyTest, ReplacedHashesSecureEachLegWithItsOwnSas) {
  // A SAS is given out once a leg is secure, and it is asked for by peer, so this works for
  // Carol's two legs where her single zrtp_state would not.
  auto secured = [](Engine *engine, const char *peer) {
    return !engine->manager->GetPeerSas(peer).empty();
  };
  ASSERT_TRUE(Pump(
      [&] {
        return secured(alice_.get(), "bob") && secured(bob_.get(), "alice") &&
               secured(carol_.get(), "alice") && secured(carol_.get(), "bob");
      },
      false))
      << "ZRTP " << alice_->zrtp_state << "/" << bob_->zrtp_state;
  const std::string alice_sas = alice_->manager->GetPeerSas("bob");
  const std::string bob_sas = bob_->manager->GetPeerSas("alice");
  // Carol's own hashes match her own Hellos, so signalling alone doesn't reveal her. Each leg has
  // its own key exchange, and the differing strings are what gives her away.
  EXPECT_NE(alice_sas, bob_sas) << "Alice and Bob compare their SAS and see the relay";
  EXPECT_EQ(alice_sas, carol_->manager->GetPeerSas("alice"));
  EXPECT_EQ(bob_sas, carol_->manager->GetPeerSas("bob"));
}

// For tests of a single manager. Each test builds its Engine itself, because the settings differ
// and are fixed at construction, and no descriptions are carried: the test reads or feeds them
// directly.
class OneEngineTest : public ::testing::Test {
protected:
  bool Pump(const std::function<bool()> &condition) {
    return talk_base::WaitUntil(&engine_thread_, condition);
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
  // A new engine for each row, since the credentials are part of the settings the manager is made
  // with.
  for (const Case &c : cases) {
    Engine engine(&engine_thread_, folder_, "127.0.0.1",
                  [&c](TransportMgrSettings *settings) { settings->gateway = c.gateway; });
    EXPECT_EQ(engine.manager->CreateTransport("+15550100", &engine, 1, true, false, no_servers_),
              c.created)
        << c.what;
    if (!c.created) {
      // A peer can have one transport, so a record left behind by the refused attempt would make
      // this second one fail. It is not a telephone call and needs no credentials.
      EXPECT_TRUE(
          engine.manager->CreateTransport("+15550100", &engine, 1, false, false, no_servers_))
          << c.what << ": nothing was kept of the failed one";
    } else {
      EXPECT_TRUE(Pump([&] { return engine.description_due["+15550100"]; }))
          << c.what << ": announced at once";
    }
    // Reached with a live transport in both branches: the telephone one or its ordinary
    // replacement.
    engine.manager->DestroyTransport("+15550100");
  }
}

// The telephone gateway as this end sees it: it calls a local UDP candidate with a binding
// request, answers the binding requests that come back and counts what reaches it.
class FakeGateway {
public:
  FakeGateway() {
    // Non-blocking, because Serve() runs on the engine thread inside a wait and has to return when
    // the queue is empty.
    socket_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The chosen port is not read back: the engine learns it from the source address of the
    // request.
    bind(socket_, reinterpret_cast<sockaddr *>(&address), sizeof(address));
  }
  ~FakeGateway() { close(socket_); }

  void Call(uint16_t port, const std::string &username) {
    cricket::StunMessage request;
    request.SetType(cricket::STUN_BINDING_REQUEST);
    // A fixed 16-byte id is enough, as the gateway makes one call and Serve() counts replies by
    // type without matching ids.
    request.SetTransactionId(std::string(16, 'g'));
    request.AddAttribute(
        std::make_unique<cricket::StunByteStringAttribute>(cricket::STUN_ATTR_USERNAME, username));
    SendTo(port, request);
  }

  void Serve() {
    char data[2048];
    sockaddr_in from = {};
    socklen_t length = sizeof(from);
    ssize_t size;
    // Drains everything queued. The loop ends when nothing is left, which a non-blocking socket
    // reports as -1.
    while ((size = recvfrom(socket_, data, sizeof(data), 0, reinterpret_cast<sockaddr *>(&from),
                            &length)) > 0) {
      // A ZRTP packet has 0x10 in its first byte and the letters "ZRTP" in bytes 4 to 7, after the
      // sequence number. It is sorted out before the rest is parsed as STUN.
      if (size >= 12 && data[0] == 0x10 && std::string(data + 4, 4) == "ZRTP") {
        ++zrtp_packets;
        continue;
      }
      talk_base::ByteBuffer buffer(data, static_cast<size_t>(size));
      cricket::StunMessage message;
      if (!message.Read(&buffer))
        continue;
      if (message.type() == cricket::STUN_BINDING_RESPONSE)
        ++responses;
      else if (message.type() == cricket::STUN_BINDING_ERROR_RESPONSE)
        ++error_responses;
      else if (message.type() == cricket::STUN_BINDING_REQUEST)
        Answer(message, ntohs(from.sin_port));
    }
  }

  // Plain integers suffice: the counters are changed in Serve() and read by the test on the same
  // thread.
  int responses = 0;
  int error_responses = 0;
  int zrtp_packets = 0;

private:
  // Replies with the request's own transaction id and user name, which let the asking end match
  // the reply to its check.
  void Answer(const cricket::StunMessage &request, uint16_t port) {
    const cricket::StunByteStringAttribute *username =
        request.GetByteString(cricket::STUN_ATTR_USERNAME);
    if (!username)
      return;
    cricket::StunMessage response;
    response.SetType(cricket::STUN_BINDING_RESPONSE);
    response.SetTransactionId(request.transaction_id());
    response.AddAttribute(std::make_unique<cricket::StunByteStringAttribute>(
        cricket::STUN_ATTR_USERNAME, username->GetString()));
    response.AddAttribute(std::make_unique<cricket::StunAddressAttribute>(
        cricket::STUN_ATTR_MAPPED_ADDRESS, talk_base::SocketAddress(0x7F000001, port)));
    SendTo(port, response);
  }
  void SendTo(uint16_t port, const cricket::StunMessage &message) {
    talk_base::ByteBuffer buffer;
    message.Write(&buffer);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    sendto(socket_, buffer.Data(), buffer.Length(), 0, reinterpret_cast<sockaddr *>(&address),
           sizeof(address));
  }
  int socket_ = -1;
};

// The gateway is never signalled an address: its call to a local UDP candidate is what
// connects the telephone call, and ZRTP then starts on that path.
TEST_F(OneEngineTest, TelephoneGatewayConnectsByCallingIn) {
  const GatewayCredentials gateway = {"ab12345678901234", "Pass", "cb12345678901234", "PASS"};
  Engine engine(&engine_thread_, folder_, "127.0.0.1",
                [&](TransportMgrSettings *settings) { settings->gateway = gateway; });
  ASSERT_TRUE(engine.manager->CreateTransport("+15550100", &engine, 1, true, false, no_servers_));
  // Announced at once, before gathering: the candidates are read from full descriptions.
  Json::Value local;
  // Each round reads a forced full description, so a candidate gathered at any time shows up
  // without an announcement being tracked.
  ASSERT_TRUE(Pump([&] {
    const Json::Value root = Parse(engine.manager->GetLocalDescription("+15550100", true));
    for (const Json::Value &candidate : root["candidate"]) {
      if (candidate["name"].asString() == "audio_rtp" && candidate["proto"].asString() == "udp" &&
          candidate["type"].asString() == "local")
        local = candidate;
    }
    return !local.isNull();
  }));
  ASSERT_FALSE(local.isNull()) << "a local UDP candidate on audio_rtp";

  FakeGateway fake;
  // The user name of a check is the called end's name followed by the caller's, here the gateway's
  // RTP name from the settings. That is how the engine can recognise a caller it was told nothing
  // about.
  fake.Call(static_cast<uint16_t>(std::stoi(local["port"].asString())),
            local["username"].asString() + gateway.rtp_username);
  // The gateway has no thread, so it is served in each round of the wait. All three signs are
  // needed: the call was answered, audio runs over UDP, and ZRTP has begun on that path.
  EXPECT_TRUE(Pump([&] {
    fake.Serve();
    return fake.responses > 0 && engine.audio_state == kConnectionStateUdp && fake.zrtp_packets > 0;
  })) << "responses "
      << fake.responses << ", errors " << fake.error_responses << ", audio " << engine.audio_state
      << ", ZRTP packets " << fake.zrtp_packets;
  // A user name the engine did not accept would show up here as an error response.
  EXPECT_EQ(fake.error_responses, 0);
  engine.manager->DestroyTransport("+15550100");
}

// The first description is full and later ones carry only what was gathered since. Gathering
// goes on after the first announcement (TCP a second after the peer's first candidate), so
// the test reads a description at each announcement, as the peer would, until the TCP batch
// is in.
TEST_F(OneEngineTest, DescriptionsAreFullFirstThenIncremental) {
  Engine engine(&engine_thread_, folder_, "127.0.0.1");
  ASSERT_TRUE(engine.manager->CreateTransport("peer", &engine, 1, false, false, no_servers_));
  EXPECT_FALSE(engine.manager->CreateTransport("peer", &engine, 1, false, false, no_servers_))
      << "one transport per peer";
  EXPECT_EQ(engine.manager->GetLocalDescription("nobody", true), "");
  // The candidates of one description by name, protocol and address.
  auto read = [&](const std::string &what, bool force, bool full) {
    // Every call counts as telling the peer: what it returns is left out of the next incremental
    // description, so a stray read would change the results that follow.
    const Json::Value root = Parse(engine.manager->GetLocalDescription("peer", force));
    EXPECT_EQ(root["useragent"]["state"].asInt(), TransportMgrImpl::kFlagsStarted) << what;
    // These members and "caps" mark a full description, while the state is in both kinds.
    for (const char *member : {"audio", "jb_flags", "zrtp-hash"})
      EXPECT_EQ(root.isMember(member), full) << what << ": " << member;
    EXPECT_EQ(root["useragent"].isMember("caps"), full) << what;
    std::set<std::string> candidates;
    for (const Json::Value &c : root["candidate"])
      candidates.insert(c["name"].asString() + " " + c["proto"].asString() + " " +
                        c["ip"].asString() + ":" + c["port"].asString());
    return candidates;
  };
  // Clears the flag as it reads it, so each wait that uses it needs a new announcement.
  auto announced_once = [&] {
    const bool due = engine.description_due["peer"];
    engine.description_due["peer"] = false;
    return due;
  };

  ASSERT_TRUE(Pump(announced_once));
  std::set<std::string> announced = read("first", false, true);
  EXPECT_FALSE(announced.empty());
  // The peer's candidate starts the later gathering phases.
  engine.manager->OnRemoteSignalingData(
      "peer", R"({"candidate":[{"name":"audio_rtp","proto":"udp","ip":"127.0.0.1","port":"9",)"
              R"("type":"local","username":"peeruser00000000","password":"peerpass00000000",)"
              R"("generation":0,"priority":1.0}]})");
  auto has_tcp = [&] {
    return std::any_of(announced.begin(), announced.end(), [](const std::string &candidate) {
      return candidate.find(" tcp ") != std::string::npos;
    });
  };
  // Ends without a TCP candidate too: a round without a new announcement runs into the wait's
  // limit and the assertion leaves the test.
  for (int update = 1; !has_tcp(); ++update) {
    const std::string what = "update " + std::to_string(update);
    ASSERT_TRUE(Pump(announced_once)) << what << ": the TCP candidates announced";
    // insert() reports false for a candidate that is already in the set, so one sent twice fails
    // here; the set meanwhile grows into the full list compared below.
    for (const std::string &candidate : read(what, false, false))
      EXPECT_TRUE(announced.insert(candidate).second)
          << what << ": only new candidates, not " << candidate;
  }
  EXPECT_EQ(read("forced", true, true), announced) << "all candidates";
  EXPECT_TRUE(read("next", false, false).empty()) << "nothing new since";
  engine.manager->SetNetworkFlags(true, false);
  // An incremental description carries the current state as well: 3 for started with 4 for
  // outgoing audio gives 7.
  EXPECT_EQ(Parse(engine.manager->GetLocalDescription("peer", false))["useragent"]["state"].asInt(),
            TransportMgrImpl::kFlagsStarted | TransportMgrImpl::kFlagAudio);
  engine.manager->DestroyTransport("peer");
}

TEST_F(OneEngineTest, ServersReachTheTransportAndTheStatistics) {
  Engine engine(&engine_thread_, folder_, "127.0.0.1", [](TransportMgrSettings *settings) {
    // Used in the second row, which lists no STUN server. The servers bring no relay user name, so
    // the relay password is what keeps their relay in the list; without one the count would be 0.
    settings->default_stun_host = "localhost";
    settings->relay_password = "relay77";
  });
  // Of two listed STUN servers the first is reported. The last row's peer ends in
  // kGroupChatSuffix, and so gets neither a STUN server nor relays although both are listed.
  struct Case {
    const char *what;
    const char *peer;
    std::vector<std::string> stun;
    std::string reported_stun;
    size_t relays;
  } cases[] = {
      {"listed STUN server", "peer", {"127.0.0.1:3479", "127.0.0.1:3480"}, "127.0.0.1:3479", 1},
      {"no STUN entry: the default", "peer", {}, "localhost:3478", 1},
      {"group chat: neither", "room@chat.gorsa", {"127.0.0.1:3479"}, "", 0},
  };
  int call_id = 10;
  for (const Case &c : cases) {
    im::SessionAllocPrms servers;
    servers.stun = c.stun;
    servers.udp_relays = {"127.0.0.1:3478"};
    // A new id for each row, 11 to 13, so that a report from an earlier row can't satisfy a later
    // one.
    ++call_id;
    ASSERT_TRUE(engine.manager->CreateTransport(c.peer, &engine, call_id, false, false, servers))
        << c.what;
    // The maps give an empty string and 0 for a call without a report, which is what the group
    // chat row expects.
    EXPECT_EQ(engine.stats.stun[call_id], c.reported_stun) << c.what;
    EXPECT_EQ(engine.stats.relays[call_id], c.relays) << c.what;
    // The first two rows use the same peer name, and a second transport for it would be refused
    // while the first exists.
    engine.manager->DestroyTransport(c.peer);
  }
}

TEST_F(OneEngineTest, PeerMediaStateOnChangeAndJbFlagsUntilTheUserAgent) {
  Engine engine(&engine_thread_, folder_, "127.0.0.1");
  ASSERT_TRUE(engine.manager->CreateTransport("peer", &engine, 5, false, false, no_servers_));
  // The rows build on each other and run in order on one transport. State 12 is 4 + 8, audio and
  // video; 4 is audio alone; 3 has the started bits and no media. The third row repeats a known
  // state and brings jb_flags after a user agent was seen, so it causes no event; a state that is
  // not a number causes none either.
  struct Case {
    const char *data;
    std::vector<std::string> events;
  } cases[] = {
      {R"({"jb_flags":1})", {"jb 1"}},
      {R"({"useragent":{"state":12},"jb_flags":2})", {"jb 2", "media AV"}},
      {R"({"useragent":{"state":12},"jb_flags":3})", {}},
      {R"({"useragent":{"state":4}})", {"media A-"}},
      {R"({"useragent":{"state":3}})", {"media --"}},
      {R"({"useragent":{"state":"x"}})", {}},
  };
  for (const Case &c : cases) {
    engine.events.clear();
    // The observer hears of these changes within this call, so the events can be compared at once,
    // without pumping.
    engine.manager->OnRemoteSignalingData("peer", c.data);
    EXPECT_EQ(engine.events, c.events) << c.data;
  }
  // One entry for each change, and none for the repeated state or the unreadable one.
  EXPECT_EQ(engine.stats.peer_media[5], (std::vector<std::string>{"AV", "A-", "--"}));
  engine.manager->DestroyTransport("peer");
}

// RelayList is static and works on its arguments alone, so no engine or thread is needed.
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
    // Set in every row: the last one shows that a credential without a user name or a password in
    // the settings gives no relay at all.
    servers.relay_credential = "given";
    // The text of this id is the user name expected when the servers give none and the settings
    // have a password.
    servers.relay_id.FromString(std::string(32, '0'));
    const auto relays = TransportMgrImpl::RelayList(servers, c.relay_password);
    ASSERT_EQ(relays.size(), c.relays) << c.what;
    // The last row has an empty list, and so no first element to look at.
    if (c.relays) {
      EXPECT_EQ(relays[0].credentials.username, c.expected_username) << c.what;
    }
  }
}

// Adds no SetUp(), so that its test can skip for want of a relay server before any engine is made.
class RelayedTest : public TwoEnginesTest {};

TEST_F(RelayedTest, TurnOnlyCandidatesConnectRelayedAndCarryMedia) {
  talk_base::CoturnServer coturn;
  std::string reason;
  if (!coturn.Start(&reason))
    GTEST_SKIP() << reason;
  // Host candidates on a second loopback address, which the relays give no permission to.
  Make("127.0.0.2");
  // The other kinds of candidate are dropped from the signalling, so neither end can offer the
  // other a direct address. The null rewrite leaves the relay's addresses as they are.
  auto turn_only = [](const Json::Value &c) { return c["type"].asString() == "turn"; };
  to_bob_ = {turn_only, nullptr};
  to_alice_ = {turn_only, nullptr};
  im::SessionAllocPrms servers;
  // The port is asked of the server after its start rather than assumed.
  servers.udp_relays = {"127.0.0.1:" + std::to_string(coturn.address().port())};
  servers.relay_username = talk_base::CoturnServer::kUser;
  servers.relay_credential = talk_base::CoturnServer::kPassword;
  ASSERT_TRUE(alice_->manager->CreateTransport("bob", alice_.get(), 1, false, false, servers));
  ASSERT_TRUE(bob_->manager->CreateTransport("alice", bob_.get(), 2, false, false, servers));
  // Relayed and plain UDP are separate states, so this fails if the ends find a direct path after
  // all.
  ASSERT_TRUE(Connected(kConnectionStateRelayed))
      << "audio " << alice_->audio_state << "/" << bob_->audio_state << ", ZRTP "
      << alice_->zrtp_state << "/" << bob_->zrtp_state;
  const Bytes packet = Rtp(111, 1, 7);
  const auto received = Deliver(bob_.get(), "alice", alice_.get(), {packet});
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].second, packet);
}

} // namespace
} // namespace voip
