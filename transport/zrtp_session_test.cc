/*
 * Runs whole ZRTP calls inside one process, with no network and a clock moved by hand. Each end
 * queues the packets its session sends; Exchange() carries them across until both sessions have
 * left the initial state, and SendMedia() then checks protected packets end to end. The tests vary
 * when the Hello hashes arrive and whether they match, then look at state, last report and media.
 * All sessions share the process-wide identity cache, which also outlives a single test.
 */
#include "transport/zrtp_session.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <deque>
#include <memory>
#include <vector>

#include "transport/zrtp_identity_cache.h"

namespace voip {
namespace {

using Packet = std::vector<uint8_t>;

// One end of a call: its session, the ZRTP packets it sent and the states it reported.
struct End {
  // The callbacks capture `this`, so an End must not be copied or moved. The session is made in
  // the body, when outbox and reports already exist.
  explicit End(const std::string &peer) {
    session = std::make_unique<ZrtpSession>(
        peer,
        [this](const uint8_t *data, size_t length) { outbox.emplace_back(data, data + length); },
        [this](ZrtpSession::ZrtpState state, int code) {
          reports.push_back({state, code});
        });
  }
  std::unique_ptr<ZrtpSession> session;
  std::deque<Packet> outbox;
  std::vector<std::pair<int, int>> reports;
  std::pair<int, int> last() const {
    // The pair of -1 matches no state or code, so an end that reported nothing fails the
    // comparison.
    return reports.empty() ? std::make_pair(-1, -1) : reports.back();
  }
};

// Carries ZRTP packets between two ends until both are quiet; the clock moves so that
// retransmissions happen too.
void Exchange(End *a, End *b, uint64_t *now) {
  // Any state other than kZrtpInitial (0) ends the loop, failures included. If one end stays
  // initial, it gives up after 400 rounds of 50 ms, 20 seconds of simulated time.
  for (int round = 0; round < 400 && !(a->session->state() && b->session->state()); ++round) {
    // Replies queued during delivery are carried in the same round, before the clock moves.
    while (!a->outbox.empty() || !b->outbox.empty()) {
      for (auto [from, to] : {std::make_pair(a, b), std::make_pair(b, a)}) {
        while (!from->outbox.empty()) {
          Packet packet = from->outbox.front();
          from->outbox.pop_front();
          size_t out = 0;
          // ZRTP packets are consumed by the engine and must never be handed on as media.
          EXPECT_FALSE(to->session->ProcessIncoming(packet.data(), packet.size(), &out));
        }
      }
    }
    *now += 50;
    a->session->OnTimer(*now);
    b->session->OnTimer(*now);
  }
}

// A 12-byte header (version 2, payload type 0, big-endian sequence, timestamp 1, fixed SSRC) and
// 160 bytes of repeating letters, 172 bytes in all. Sequence 100 gives the bytes 0x00 0x64.
Packet Rtp(uint16_t sequence) {
  Packet packet = {0x80,
                   0x00,
                   static_cast<uint8_t>(sequence >> 8),
                   static_cast<uint8_t>(sequence),
                   0,
                   0,
                   0,
                   1,
                   0xCA,
                   0xFE,
                   0xBA,
                   0xBE};
  for (int i = 0; i < 160; ++i)
    packet.push_back(static_cast<uint8_t>('a' + i % 26));
  return packet;
}

// Protects at `from`, delivers the wire bytes (optionally altered) to `to`.
bool SendMedia(End *from, End *to, const Packet &clear, Packet *wire = nullptr) {
  Packet packet = clear;
  // Leaves room behind the packet for the authentication tag, which is written in place.
  packet.resize(2048);
  size_t length = 0;
  if (!from->session->ProtectOutgoing(packet.data(), clear.size(), &length, packet.size()))
    return false;
  packet.resize(length);
  // Copied before delivery, because ProcessIncoming() decrypts the buffer in place.
  if (wire)
    *wire = packet;
  size_t out = 0;
  return to->session->ProcessIncoming(packet.data(), packet.size(), &out) &&
         Packet(packet.begin(), packet.begin() + out) == clear;
}

class ZrtpSessionTest : public ::testing::Test {
protected:
  // Hashes are swapped before either side starts. Without them the sessions still agree keys, but
  // report kZrtpSecurePendingHash.
  void Connect(bool exchange_hashes = true) {
    if (exchange_hashes) {
      alice.session->SetPeerHelloHash(bob.session->GetHelloHash());
      bob.session->SetPeerHelloHash(alice.session->GetHelloHash());
    }
    alice.session->Start(true);
    bob.session->Start(true);
    Exchange(&alice, &bob, &now);
  }

  uint64_t now = 1000;
  // The argument names the peer, not the end itself: Alice's session files its secrets under
  // "bob".
  End alice{"bob"}, bob{"alice"};
};

TEST_F(ZrtpSessionTest, AgreesKeysAndProtectsMedia) {
  EXPECT_FALSE(alice.session->GetHelloHash().empty());
  Connect();
  ASSERT_EQ(alice.session->state(), ZrtpSession::kZrtpSecure);
  ASSERT_EQ(bob.session->state(), ZrtpSession::kZrtpSecure);
  EXPECT_EQ(alice.last(), std::make_pair(1, 0));
  EXPECT_EQ(bob.last(), std::make_pair(1, 0));
  // The base-32 SAS shows 20 bits as four characters of five bits each.
  EXPECT_EQ(alice.session->sas().size(), 4u);
  EXPECT_EQ(alice.session->sas(), bob.session->sas());
  EXPECT_EQ(alice.session->GetSasEmoji(), bob.session->GetSasEmoji());
  EXPECT_FALSE(alice.session->GetSasEmoji().empty());

  std::array<uint8_t, 12> zid{};
  ASSERT_NE(ZrtpIdentityCache::Instance(), nullptr);
  EXPECT_TRUE(ZrtpIdentityCache::Instance()->LocalZid(&zid)) << "one local ZID for the process";

  for (uint16_t s = 0; s < 10; ++s) {
    Packet wire;
    ASSERT_TRUE(SendMedia(&alice, &bob, Rtp(s), &wire)) << s;
    EXPECT_EQ(std::search(wire.begin(), wire.end(), Rtp(s).begin() + 12, Rtp(s).begin() + 40),
              wire.end())
        << "payload in clear on the wire";
    ASSERT_TRUE(SendMedia(&bob, &alice, Rtp(s))) << s;
  }
  Packet wire;
  ASSERT_TRUE(SendMedia(&alice, &bob, Rtp(100), &wire));
  size_t out = 0;
  // The same bytes were accepted a moment ago, so only replay protection can refuse them.
  Packet replay = wire;
  EXPECT_FALSE(bob.session->ProcessIncoming(replay.data(), replay.size(), &out)) << "replayed";
  Packet altered = Rtp(101);
  altered.resize(2048);
  ASSERT_TRUE(alice.session->ProtectOutgoing(altered.data(), Rtp(101).size(), &out, 2048));
  altered.resize(out);
  // Byte 30 lies in the payload, after the 12-byte header. Sequence 101 has not been delivered
  // before, so the refusal comes from the authentication tag and not from the replay check.
  altered[30] ^= 1;
  EXPECT_FALSE(bob.session->ProcessIncoming(altered.data(), altered.size(), &out)) << "altered";
}

TEST_F(ZrtpSessionTest, HashAfterKeysReportsPendingThenSecure) {
  Connect(false);
  ASSERT_EQ(alice.session->state(), ZrtpSession::kZrtpSecure);
  // The report says 2, although state() already returns 1.
  EXPECT_EQ(alice.last(), std::make_pair(2, 0));
  alice.session->SetPeerHelloHash(bob.session->GetHelloHash());
  EXPECT_EQ(alice.last(), std::make_pair(1, 0));
}

TEST_F(ZrtpSessionTest, PeerWithoutZrtpBeforeKeysPassesClear) {
  // The session was never started: in this state media passes without any negotiation.
  alice.session->SetPeerHelloHash("");
  EXPECT_EQ(alice.session->state(), ZrtpSession::kZrtpNotSupported);
  EXPECT_EQ(alice.last(), std::make_pair(10, ZrtpSession::kCodeNoPeerHash));
  Packet packet = Rtp(1);
  size_t out = 0;
  // A capacity equal to the packet size is enough, since nothing is added in clear mode.
  ASSERT_TRUE(alice.session->ProtectOutgoing(packet.data(), packet.size(), &out, packet.size()));
  EXPECT_EQ(out, packet.size());
  EXPECT_EQ(packet, Rtp(1));
}

// A secured call never falls back to clear media, whatever signalling says later.
TEST_F(ZrtpSessionTest, SecuredThenMissingHashStopsMedia) {
  Connect(false);
  ASSERT_EQ(alice.session->state(), ZrtpSession::kZrtpSecure);
  alice.session->SetPeerHelloHash("");
  EXPECT_EQ(alice.session->state(), ZrtpSession::kZrtpNotSecured);
  EXPECT_EQ(alice.last(), std::make_pair(11, ZrtpSession::kCodeNoPeerHash));
  Packet packet = Rtp(1);
  packet.resize(2048);
  size_t out = 0;
  EXPECT_FALSE(alice.session->ProtectOutgoing(packet.data(), Rtp(1).size(), &out, 2048));
  // Bob is still secure and protects the packet; it is Alice who refuses it.
  EXPECT_FALSE(SendMedia(&bob, &alice, Rtp(2)));
}

TEST_F(ZrtpSessionTest, WrongSignalledHashFails) {
  // Carol only supplies a hash that does not belong to Bob and exchanges no packets. Alice finds
  // the mismatch when Bob's Hello reaches her.
  End carol{"alice"};
  alice.session->SetPeerHelloHash(carol.session->GetHelloHash());
  bob.session->SetPeerHelloHash(alice.session->GetHelloHash());
  alice.session->Start(true);
  bob.session->Start(true);
  Exchange(&alice, &bob, &now);
  EXPECT_EQ(alice.session->state(), ZrtpSession::kZrtpNotSecured);
  EXPECT_EQ(alice.last(), std::make_pair(11, ZrtpSession::kCodeHashMismatch));
  EXPECT_FALSE(SendMedia(&bob, &alice, Rtp(2)));
}

using Zid = std::array<uint8_t, 12>;
const Zid kNoZid{};

// The peer ZID that the cache recorded for a peer name; zeros when there is none.
Zid RecordedPeerZid(const char *peer) {
  Zid zid{};
  sqlite3_stmt *query = nullptr;
  sqlite3_prepare_v2(ZrtpIdentityCache::Instance()->db(),
                     "SELECT zid FROM ziduri WHERE peeruri = ?", -1, &query, nullptr);
  // SQLITE_STATIC makes SQLite keep the pointer without copying, so `peer` must outlive the
  // statement.
  sqlite3_bind_text(query, 1, peer, -1, SQLITE_STATIC);
  // The blob belongs to the statement, so it is copied out before finalize. A missing row or a
  // blob of another size leaves the zeros.
  if (sqlite3_step(query) == SQLITE_ROW && sqlite3_column_bytes(query, 0) == 12)
    std::copy_n(static_cast<const uint8_t *>(sqlite3_column_blob(query, 0)), 12, zid.begin());
  sqlite3_finalize(query);
  return zid;
}

// Both ends of a call in one process take the one local ZID of the process-wide cache, so
// each recorded the other under that ZID. A new cache draws a new identity.
TEST_F(ZrtpSessionTest, SessionsShareTheLocalZidUntilTheCacheGoes) {
  Connect();
  ASSERT_EQ(alice.session->state(), ZrtpSession::kZrtpSecure);
  Zid local{};
  ASSERT_TRUE(ZrtpIdentityCache::Instance()->LocalZid(&local));
  EXPECT_NE(local, kNoZid);
  for (const char *peer : {"alice", "bob"})
    EXPECT_EQ(RecordedPeerZid(peer), local) << peer;

  // Both engines hold the cache's database and mutex, so they must go before the cache does.
  alice.session.reset();
  bob.session.reset();
  ZrtpSession::DestroyZidCache();
  // Creating a session builds the new cache and attaches an engine to it, so a local ZID exists
  // for the check below.
  End carol{"dave"};
  Zid renewed{};
  ASSERT_TRUE(ZrtpIdentityCache::Instance()->LocalZid(&renewed));
  EXPECT_NE(renewed, local);
  EXPECT_EQ(RecordedPeerZid("alice"), kNoZid) << "peers forgotten";
}

// A third party relays ZRTP between Alice and Bob with a session towards each.
class ZrtpMitmTest : public ZrtpSessionTest {
protected:
  void Relay(bool replace_hashes) {
    const std::string alice_hash = alice.session->GetHelloHash();
    const std::string bob_hash = bob.session->GetHelloHash();
    // With replaced hashes each victim is told the hash of the session it really talks to, so the
    // check passes. With the original ones Alice expects Bob's Hello but receives the one from
    // to_alice.
    alice.session->SetPeerHelloHash(replace_hashes ? to_alice.session->GetHelloHash() : bob_hash);
    bob.session->SetPeerHelloHash(replace_hashes ? to_bob.session->GetHelloHash() : alice_hash);
    to_alice.session->SetPeerHelloHash(alice_hash);
    to_bob.session->SetPeerHelloHash(bob_hash);
    for (End *end : {&alice, &bob, &to_alice, &to_bob})
      end->session->Start(true);
    // Each pair has its own clock, so no session sees time jump because the other pair was
    // running.
    uint64_t later = now;
    for (int i = 0; i < 20; ++i) {
      Exchange(&alice, &to_alice, &now);
      Exchange(&bob, &to_bob, &later);
    }
  }
  End to_alice{"alice"}, to_bob{"bob"};
};

TEST_F(ZrtpMitmTest, UnchangedHashesCatchRelay) {
  Relay(false);
  EXPECT_EQ(alice.session->state(), ZrtpSession::kZrtpNotSecured);
  EXPECT_EQ(bob.session->state(), ZrtpSession::kZrtpNotSecured);
  EXPECT_EQ(alice.last(), std::make_pair(11, ZrtpSession::kCodeHashMismatch));
  EXPECT_EQ(bob.last(), std::make_pair(11, ZrtpSession::kCodeHashMismatch));
}

TEST_F(ZrtpMitmTest, ReplacedHashesGiveDifferentSas) {
  Relay(true);
  ASSERT_EQ(alice.session->state(), ZrtpSession::kZrtpSecure);
  ASSERT_EQ(bob.session->state(), ZrtpSession::kZrtpSecure);
  // The two calls have separate key agreements, so comparing the SAS is what reveals the relay.
  // Two 20-bit values can still coincide by chance, about once in a million.
  EXPECT_NE(alice.session->sas(), bob.session->sas());
}

TEST(ZrtpSasEmojiTest, Table) {
  struct Case {
    const char *sas;
    // These cover three-byte and four-byte UTF-8, two characters in sequence, characters without
    // an entry and an empty SAS.
    const char *emoji;
  } cases[] = {{"y", "\xF0\x9F\x92\x80"},
               {"d", "\xE2\x9D\xA4"},
               {"ud", "\xE2\x8F\xB0\xE2\x9D\xA4"},
               {"l2v", ""}, // Not in the table: skipped.
               {"", ""}};
  for (const Case &c : cases)
    EXPECT_EQ(ZrtpSession::SasToEmoji(c.sas), c.emoji) << c.sas;
}

} // namespace
} // namespace voip
