/*
 * Tests the RTP and RTCP contexts in two ways: a sender and a receiver of the same class against
 * each other, then each side against libsrtp2. Both ends are built from one fixed master key, so a
 * packet protected by one must come back unchanged from the other. The tests then alter, repeat,
 * reorder or skip packets to check the index and replay rules. State builds up within a context,
 * so the order of calls inside a test matters.
 */
#include "transport/srtp_crypto_context.h"

#include <gtest/gtest.h>
#include <srtp2/srtp.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "transport/srtcp_crypto_context.h"

namespace voip {
namespace {

constexpr uint32_t kSsrc = 0x11223344;

// A 16-byte key and a 14-byte salt, the sizes used with AES-128 in SRTP. Every call gives the same
// bytes, so contexts made separately still agree.
SrtpMasterKey TestMaster(size_t tag_length) {
  SrtpMasterKey master;
  for (uint8_t i = 0; i < 16; ++i)
    master.key.push_back(static_cast<uint8_t>(0xA0 + i));
  for (uint8_t i = 0; i < 14; ++i)
    master.salt.push_back(static_cast<uint8_t>(0x30 + i));
  master.tag_length = tag_length;
  return master;
}

// An RTP packet with room for a tag; `extra` adds CSRCs and a header extension.
std::vector<uint8_t> RtpPacket(uint16_t sequence, size_t payload, bool extra = false) {
  // Version 2 with no CSRCs or extension. The last four bytes equal kSsrc, because libsrtp reads
  // the SSRC from the packet while SrtpCryptoContext is given it at construction.
  std::vector<uint8_t> packet = {0x80,
                                 0x00,
                                 static_cast<uint8_t>(sequence >> 8),
                                 static_cast<uint8_t>(sequence),
                                 0,
                                 0,
                                 0x10,
                                 0x00,
                                 0x11,
                                 0x22,
                                 0x33,
                                 0x44};
  if (extra) {
    packet[0] = 0x92; // Extension bit and two CSRCs.
    // Eight bytes of CSRCs, then an extension header announcing one word, then that word. The
    // header grows from 12 to 28 bytes.
    packet.insert(packet.end(), {1, 2, 3, 4, 5, 6, 7, 8, 0xBE, 0xDE, 0, 1, 9, 9, 9, 9});
  }
  for (size_t i = 0; i < payload; ++i)
    packet.push_back(static_cast<uint8_t>(i * 7));
  return packet;
}

bool Protect(SrtpCryptoContext *context, std::vector<uint8_t> *packet) {
  size_t length = packet->size();
  // 64 spare bytes leave room for the tag. The second resize cuts the vector to the length
  // reported back, which is the original size if Protect refused.
  packet->resize(length + 64);
  const bool ok = context->Protect(packet->data(), &length, packet->size());
  packet->resize(length);
  return ok;
}

// Takes the packet by value, since decryption happens in place; the caller's protected copy stays
// intact and can be presented again as a replay.
bool Unprotect(SrtpCryptoContext *context, std::vector<uint8_t> packet,
               std::vector<uint8_t> *out = nullptr) {
  size_t length = packet.size();
  const bool ok = context->Unprotect(packet.data(), &length);
  packet.resize(length);
  if (out)
    *out = packet;
  return ok;
}

TEST(SrtpCryptoContextTest, RoundTripsAndEncrypts) {
  struct Case {
    const char *name;
    size_t tag;
    size_t payload;
    bool extra;
  } cases[] = {{"80-bit tag", 10, 160, false},
               {"32-bit tag", 4, 160, false},
               {"csrc and extension", 10, 20, true},
               {"empty payload", 10, 0, false}};
  for (const Case &c : cases) {
    // New contexts for each case, because the tag length is fixed at construction and sequence 7
    // is used every time.
    SrtpCryptoContext sender(TestMaster(c.tag), kSsrc), receiver(TestMaster(c.tag), kSsrc);
    const std::vector<uint8_t> clear = RtpPacket(7, c.payload, c.extra);
    std::vector<uint8_t> packet = clear;
    ASSERT_TRUE(Protect(&sender, &packet)) << c.name;
    EXPECT_EQ(packet.size(), clear.size() + c.tag) << c.name;
    const size_t header = RtpHeaderLength(clear.data(), clear.size());
    // The header, including CSRCs and extension, is authenticated but not encrypted, so it must
    // read the same after protection.
    EXPECT_TRUE(std::equal(clear.begin(), clear.begin() + header, packet.begin())) << c.name;
    // An empty payload has no bytes that encryption could change; that case checks only the tag
    // and the round trip.
    if (c.payload > 0) {
      EXPECT_NE(std::vector<uint8_t>(packet.begin() + header, packet.begin() + clear.size()),
                std::vector<uint8_t>(clear.begin() + header, clear.end()))
          << c.name;
    }
    std::vector<uint8_t> out;
    ASSERT_TRUE(Unprotect(&receiver, packet, &out)) << c.name;
    EXPECT_EQ(out, clear) << c.name;
  }
}

TEST(SrtpCryptoContextTest, DropsAlteredReplayedAndMalformed) {
  SrtpCryptoContext sender(TestMaster(10), kSsrc), receiver(TestMaster(10), kSsrc);
  std::vector<std::vector<uint8_t>> sent;
  for (uint16_t s = 0; s < 100; ++s) {
    sent.push_back(RtpPacket(s, 40));
    ASSERT_TRUE(Protect(&sender, &sent.back()));
  }
  std::vector<uint8_t> payload_flip = sent[0], tag_flip = sent[0], header_flip = sent[0];
  // Byte 20 lies in the payload behind the 12-byte header. Byte 1 below is in the header, which
  // shows that the tag covers the clear part too.
  payload_flip[20] ^= 1;
  tag_flip.back() ^= 0x80;
  header_flip[1] ^= 1;
  EXPECT_FALSE(Unprotect(&receiver, payload_flip)) << "payload altered";
  EXPECT_FALSE(Unprotect(&receiver, tag_flip)) << "tag altered";
  EXPECT_FALSE(Unprotect(&receiver, header_flip)) << "header altered";
  // The untouched packet must still pass after three altered copies with the same sequence number,
  // so a failed check may not mark the index as seen.
  EXPECT_TRUE(Unprotect(&receiver, sent[0]));
  EXPECT_FALSE(Unprotect(&receiver, sent[0])) << "replayed";
  // Jumping to 99 moves the window. Packet 50 is then 49 behind and still accepted, while packet
  // 20 is 79 behind and refused although it was never received.
  EXPECT_TRUE(Unprotect(&receiver, sent[99]));
  EXPECT_TRUE(Unprotect(&receiver, sent[50])) << "late but inside the window";
  EXPECT_FALSE(Unprotect(&receiver, sent[50])) << "late and replayed";
  EXPECT_FALSE(Unprotect(&receiver, sent[20])) << "behind the window";

  // An empty packet, a single byte, 15 CSRCs that need 72 bytes in a packet of 40, a version other
  // than 2, and finally an extension of 65535 words.
  const std::vector<std::vector<uint8_t>> malformed = {
      {},
      {0x80},
      std::vector<uint8_t>(40, 0x8F),
      {0x40, 0, 0, 1, 0, 0, 0, 0, 0x11, 0x22, 0x33, 0x44},
      // Extension length far beyond the packet.
      {0x90, 0,    0,    1, 0, 0, 0, 0, 0x11, 0x22, 0x33, 0x44, 0xBE,
       0xDE, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6,    7,    8,    9,    10}};
  for (const std::vector<uint8_t> &packet : malformed) {
    EXPECT_FALSE(Unprotect(&receiver, packet)) << "size " << packet.size();
    // Protect gets its own copy because the helper resizes the vector it is given.
    std::vector<uint8_t> copy = packet;
    EXPECT_FALSE(Protect(&sender, &copy)) << "size " << packet.size();
  }
  std::vector<uint8_t> no_room = RtpPacket(1, 10);
  size_t length = no_room.size();
  // The capacity equals the 22 bytes of the packet, so the 10-byte tag does not fit.
  EXPECT_FALSE(sender.Protect(no_room.data(), &length, no_room.size())) << "no room for the tag";
}

TEST(SrtpCryptoContextTest, RolloverCounter) {
  SrtpCryptoContext sender(TestMaster(10), kSsrc), receiver(TestMaster(10), kSsrc);
  std::vector<uint8_t> last = RtpPacket(0xFFFF, 10), first = RtpPacket(0, 10);
  ASSERT_TRUE(Protect(&sender, &last));
  ASSERT_TRUE(Protect(&sender, &first));
  // Sequence 0 directly after 65535 is taken as the next round rather than as an old packet.
  EXPECT_EQ(sender.rollover_counter(), 1u);
  ASSERT_TRUE(Unprotect(&receiver, last));
  ASSERT_TRUE(Unprotect(&receiver, first));
  EXPECT_EQ(receiver.rollover_counter(), 1u);

  // A new receiver guesses counter 0 and searches kRolloverSearch steps, so a sender 5 rounds
  // ahead is still found and one 6 rounds ahead is not.
  struct Case {
    uint32_t ahead;
    bool accepted;
  } cases[] = {{3, true}, {5, true}, {6, false}};
  for (const Case &c : cases) {
    SrtpCryptoContext far_sender(TestMaster(10), kSsrc), far_receiver(TestMaster(10), kSsrc);
    // A quarter of the sequence space at a time is always ahead of the highest sent.
    for (uint32_t i = 0; i < 4 * c.ahead; ++i) {
      // For 3 rounds ahead there are 12 steps: 0x4000, 0x8000, 0xC000, then 0 with counter 1, and
      // so on until the last step lands on sequence 0 with counter 3.
      std::vector<uint8_t> step = RtpPacket(static_cast<uint16_t>((i + 1) * 0x4000), 10);
      ASSERT_TRUE(Protect(&far_sender, &step));
    }
    std::vector<uint8_t> packet = RtpPacket(10, 10);
    ASSERT_TRUE(Protect(&far_sender, &packet));
    EXPECT_EQ(Unprotect(&far_receiver, packet), c.accepted) << c.ahead << " ahead";
    // An accepted packet moves the receiver straight to the sender's counter, and a refused one
    // leaves it at 0.
    EXPECT_EQ(far_receiver.rollover_counter(), c.accepted ? c.ahead : 0u) << c.ahead;
  }
}

TEST(SrtcpCryptoContextTest, RoundTripIndexReplayAndTamper) {
  SrtcpCryptoContext sender(TestMaster(10)), receiver(TestMaster(10));
  const std::vector<uint8_t> clear = {0x80, 200, 0, 6, 0x11, 0x22, 0x33, 0x44, 1,  2,  3,  4,
                                      5,    6,   7, 8, 9,    10,   11,   12,   13, 14, 15, 16};
  std::vector<uint8_t> packet = clear;
  size_t length = packet.size();
  packet.resize(length + 64);
  ASSERT_TRUE(sender.Protect(packet.data(), &length, packet.size()));
  packet.resize(length);
  // 24 bytes of packet, 4 of flag and index, and 10 of tag.
  EXPECT_EQ(length, clear.size() + 4 + 10);
  // The first index is 0, so the first trailer byte holds nothing but the flag.
  EXPECT_EQ(packet[clear.size()], 0x80) << "E flag";
  EXPECT_EQ(sender.next_index(), 1u);

  std::vector<uint8_t> altered = packet;
  // Byte 10 is behind the 8-byte clear header, in the encrypted part.
  altered[10] ^= 4;
  length = altered.size();
  EXPECT_FALSE(receiver.Unprotect(altered.data(), &length)) << "altered";
  std::vector<uint8_t> copy = packet;
  length = copy.size();
  // Passes although an altered packet with the same index was just refused, because the replay
  // window records an index only after the tag matches.
  ASSERT_TRUE(receiver.Unprotect(copy.data(), &length));
  copy.resize(length);
  EXPECT_EQ(copy, clear);
  copy = packet;
  length = copy.size();
  EXPECT_FALSE(receiver.Unprotect(copy.data(), &length)) << "replayed";
  // Below the minimum of 8 + 4 + 10 = 22 bytes, so it is refused before the trailer is located.
  length = 13;
  EXPECT_FALSE(receiver.Unprotect(copy.data(), &length)) << "short";
}

// libsrtp2 as an independent second implementation: each side protects, the other unprotects.
class LibSrtpInteropTest : public ::testing::TestWithParam<size_t> {
protected:
  // libsrtp has to be initialised before any session is created; once for the suite is enough.
  static void SetUpTestSuite() { ASSERT_EQ(srtp_init(), srtp_err_status_ok); }

  // Builds a libsrtp session with the key and tag length of our contexts. The caller releases it
  // with srtp_dealloc.
  srtp_t Session(srtp_ssrc_type_t direction) {
    const SrtpMasterKey master = TestMaster(GetParam());
    key_.assign(master.key.begin(), master.key.end());
    // libsrtp takes the master key and salt as one run of bytes, the key first. The policy holds
    // only a pointer, so the bytes live in a member instead of a local.
    key_.insert(key_.end(), master.salt.begin(), master.salt.end());
    srtp_policy_t policy;
    std::memset(&policy, 0, sizeof(policy));
    // The parameter is the tag length in bytes: 4 selects the 32-bit tag, while the default RTP
    // policy has the 80-bit one.
    if (GetParam() == 4)
      srtp_crypto_policy_set_aes_cm_128_hmac_sha1_32(&policy.rtp);
    else
      srtp_crypto_policy_set_rtp_default(&policy.rtp);
    // RTCP keeps its 80-bit tag for both parameters, which is why the RTCP test does not use
    // GetParam() for its own contexts.
    srtp_crypto_policy_set_rtcp_default(&policy.rtcp);
    // A wildcard direction lets the session take up whatever SSRC its first packet carries.
    policy.ssrc.type = direction;
    policy.key = key_.data();
    policy.window_size = 128;
    srtp_t session = nullptr;
    EXPECT_EQ(srtp_create(&session, &policy), srtp_err_status_ok);
    return session;
  }

  std::vector<uint8_t> key_;
};

TEST_P(LibSrtpInteropTest, RtpBothWaysAcrossRollover) {
  srtp_t theirs_in = Session(ssrc_any_inbound), theirs_out = Session(ssrc_any_outbound);
  SrtpCryptoContext ours_out(TestMaster(GetParam()), kSsrc), ours_in(TestMaster(GetParam()), kSsrc);
  for (uint32_t n = 0; n < 300; ++n) {
    // The cast wraps the sum: n = 135 gives 65535 and n = 136 gives 0, so the run crosses exactly
    // one rollover and ends at 163.
    const uint16_t sequence = static_cast<uint16_t>(65400 + n);
    const std::vector<uint8_t> clear = RtpPacket(sequence, 160);
    std::vector<uint8_t> packet = clear;
    ASSERT_TRUE(Protect(&ours_out, &packet));
    int length = static_cast<int>(packet.size());
    ASSERT_EQ(srtp_unprotect(theirs_in, packet.data(), &length), srtp_err_status_ok) << n;
    packet.resize(length);
    ASSERT_EQ(packet, clear) << n;

    // The other direction starts again from the clear packet, since unprotecting worked in place.
    packet = clear;
    length = static_cast<int>(packet.size());
    // srtp_protect writes the tag behind the payload and takes no capacity, so the room must be
    // there beforehand.
    packet.resize(packet.size() + SRTP_MAX_TRAILER_LEN);
    ASSERT_EQ(srtp_protect(theirs_out, packet.data(), &length), srtp_err_status_ok) << n;
    packet.resize(length);
    std::vector<uint8_t> out;
    ASSERT_TRUE(Unprotect(&ours_in, packet, &out)) << n;
    ASSERT_EQ(out, clear) << n;
  }
  // Only the counter could tell the rounds apart, as the sequence number itself starts over.
  EXPECT_EQ(ours_in.rollover_counter(), 1u);
  srtp_dealloc(theirs_in);
  srtp_dealloc(theirs_out);
}

TEST_P(LibSrtpInteropTest, ResentAndSkippedPacketsAcrossRolloverKeepTheirIndex) {
  // The sequence numbers the sender sends, in order. One sent twice is a re-send (the same
  // packet again, as video sends it): its first send was lost on the way.
  struct Case {
    const char *name;
    std::vector<uint16_t> sends;
  } cases[] = {
      {"a packet before the wrap re-sent after it", {65533, 65534, 65535, 0, 1, 65534, 2, 3}},
      {"the wrap's own packet re-sent after it", {65534, 65535, 0, 1, 65535, 2}},
      {"the wrap's own packet never sent", {65534, 0, 1, 2}},
  };
  for (const Case &c : cases) {
    srtp_t theirs_in = Session(ssrc_any_inbound);
    SrtpCryptoContext ours_out(TestMaster(GetParam()), kSsrc),
        ours_in(TestMaster(GetParam()), kSsrc);
    for (size_t at = 0; at < c.sends.size(); ++at) {
      const std::vector<uint8_t> clear = RtpPacket(c.sends[at], 160);
      std::vector<uint8_t> packet = clear;
      // Lost sends are protected as well, since they move the sender's counter just like delivered
      // ones.
      ASSERT_TRUE(Protect(&ours_out, &packet));
      // A later send with the same number means that this one is the lost copy, so neither
      // receiver sees it. Each receiver thus gets a number once, and its replay check does not
      // refuse the re-send.
      if (std::count(c.sends.begin() + at + 1, c.sends.end(), c.sends[at]) > 0)
        continue;
      std::vector<uint8_t> out;
      EXPECT_TRUE(Unprotect(&ours_in, packet, &out)) << c.name << ", send " << at;
      EXPECT_EQ(out, clear) << c.name << ", send " << at;
      int length = static_cast<int>(packet.size());
      // Our own receiver could find a wrong counter by searching, so libsrtp, given the same
      // packet, is the stricter check of the index the sender used.
      EXPECT_EQ(srtp_unprotect(theirs_in, packet.data(), &length), srtp_err_status_ok)
          << c.name << ", send " << at;
    }
    // Re-sending a packet from before the wrap must not pull the counter back to 0 on either side.
    EXPECT_EQ(ours_out.rollover_counter(), 1u) << c.name;
    EXPECT_EQ(ours_in.rollover_counter(), 1u) << c.name;
    srtp_dealloc(theirs_in);
  }
}

TEST_P(LibSrtpInteropTest, RtcpBothWays) {
  srtp_t theirs_in = Session(ssrc_any_inbound), theirs_out = Session(ssrc_any_outbound);
  SrtpMasterKey rtcp_master = TestMaster(10); // libsrtp's default RTCP tag is 80 bits.
  SrtcpCryptoContext ours_out(rtcp_master), ours_in(rtcp_master);
  // Twenty rounds make the index advance on both sides; the last byte differs per round, so a
  // mixed-up packet would show.
  for (int n = 0; n < 20; ++n) {
    std::vector<uint8_t> clear = {0x80, 200, 0, 3, 0x11, 0x22, 0x33, 0x44,
                                  1,    2,   3, 4, 5,    6,    7,    static_cast<uint8_t>(n)};
    std::vector<uint8_t> packet = clear;
    size_t length = packet.size();
    packet.resize(length + SRTP_MAX_TRAILER_LEN);
    ASSERT_TRUE(ours_out.Protect(packet.data(), &length, packet.size()));
    // Room for the trailer was added before, but libsrtp must be told only the length in use,
    // because it looks for the tag at the end.
    int their_length = static_cast<int>(length);
    ASSERT_EQ(srtp_unprotect_rtcp(theirs_in, packet.data(), &their_length), srtp_err_status_ok);
    ASSERT_EQ(std::vector<uint8_t>(packet.begin(), packet.begin() + their_length), clear) << n;

    packet = clear;
    their_length = static_cast<int>(packet.size());
    packet.resize(packet.size() + SRTP_MAX_TRAILER_LEN);
    ASSERT_EQ(srtp_protect_rtcp(theirs_out, packet.data(), &their_length), srtp_err_status_ok);
    // srtp_protect_rtcp has grown the length by the trailer, and our side finds the index word by
    // counting back from that end.
    length = static_cast<size_t>(their_length);
    ASSERT_TRUE(ours_in.Unprotect(packet.data(), &length)) << n;
    ASSERT_EQ(std::vector<uint8_t>(packet.begin(), packet.begin() + length), clear) << n;
  }
  srtp_dealloc(theirs_in);
  srtp_dealloc(theirs_out);
}

// Each test of the suite runs once with 10-byte and once with 4-byte tags.
INSTANTIATE_TEST_SUITE_P(TagLengths, LibSrtpInteropTest, ::testing::Values(size_t{10}, size_t{4}));

} // namespace
} // namespace voip
