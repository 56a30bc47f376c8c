/*
 * Runs RTP packets through sender and receiver tables that share one master key. The cases cover a
 * missing or cleared key, the choice of the evicted stream and packets that fail authentication.
 * Send and Receive hide the buffer handling, and the assertions read the table size and the
 * rollover counter of single contexts.
 */
#include "transport/srtp_stream_table.h"

#include <gtest/gtest.h>

#include <vector>

namespace voip {
namespace {

SrtpMasterKey TestMaster() {
  SrtpMasterKey master;
  master.key.assign(16, 0x5A);
  master.salt.assign(14, 0x3C);
  return master;
}

// Builds a 12-byte header and a 20-byte payload, then 64 spare bytes where Protect can append its
// tag.
std::vector<uint8_t> Rtp(uint32_t ssrc, uint16_t sequence) {
  std::vector<uint8_t> packet = {0x80,
                                 0,
                                 static_cast<uint8_t>(sequence >> 8),
                                 static_cast<uint8_t>(sequence),
                                 0,
                                 0,
                                 0,
                                 0,
                                 static_cast<uint8_t>(ssrc >> 24),
                                 static_cast<uint8_t>(ssrc >> 16),
                                 static_cast<uint8_t>(ssrc >> 8),
                                 static_cast<uint8_t>(ssrc)};
  packet.resize(12 + 20 + 64, 0x42);
  return packet;
}

bool Send(SrtpStreamTable *table, std::vector<uint8_t> *packet) {
  // The spare room counts as capacity, not as packet length; afterwards the vector is cut to the
  // length that Protect reports.
  size_t length = packet->size() - 64;
  const bool ok = table->ProtectRtp(packet->data(), &length, packet->size());
  packet->resize(length);
  return ok;
}

// Takes a copy because unprotecting works in place; the caller's packet stays protected and can be
// delivered again.
bool Receive(SrtpStreamTable *table, std::vector<uint8_t> packet) {
  size_t length = packet.size();
  return table->UnprotectRtp(packet.data(), &length);
}

TEST(SrtpStreamTableTest, NoKeyNoPackets) {
  SrtpStreamTable table;
  std::vector<uint8_t> packet = Rtp(1, 1);
  EXPECT_FALSE(Send(&table, &packet));
  table.SetKey(TestMaster());
  packet = Rtp(1, 1);
  EXPECT_TRUE(Send(&table, &packet));
  table.Clear();
  EXPECT_EQ(table.size(), 0u);
  EXPECT_FALSE(Receive(&table, packet));
}

TEST(SrtpStreamTableTest, TwentyFirstSsrcEvictsLeastRecentlyUsed) {
  SrtpStreamTable sender, receiver;
  sender.SetKey(TestMaster());
  receiver.SetKey(TestMaster());
  for (uint32_t ssrc = 1; ssrc <= 20; ++ssrc) {
    // Starting at the last sequence number makes the next packet, number 0, wrap and raise the
    // rollover counter to 1.
    std::vector<uint8_t> packet = Rtp(ssrc, 0xFFFF);
    ASSERT_TRUE(Send(&sender, &packet));
  }
  std::vector<uint8_t> again = Rtp(1, 0);
  ASSERT_TRUE(Send(&sender, &again)); // SSRC 1 is now the most recent; 2 is the oldest.
  std::vector<uint8_t> packet = Rtp(21, 1);
  ASSERT_TRUE(Send(&sender, &packet));
  EXPECT_EQ(sender.size(), 20u);
  EXPECT_EQ(sender.rtp_context(2), nullptr);
  ASSERT_NE(sender.rtp_context(1), nullptr);
  // A counter of 1 shows that SSRC 1 kept its original context through the eviction.
  EXPECT_EQ(sender.rtp_context(1)->rollover_counter(), 1u);
  packet = Rtp(2, 5);
  ASSERT_TRUE(Send(&sender, &packet));
  EXPECT_EQ(sender.rtp_context(2)->rollover_counter(), 0u) << "fresh context after eviction";
}

TEST(SrtpStreamTableTest, ForgedPacketsMakeNoStreams) {
  SrtpStreamTable sender, receiver;
  sender.SetKey(TestMaster());
  receiver.SetKey(TestMaster());
  std::vector<uint8_t> packet = Rtp(7, 1);
  ASSERT_TRUE(Send(&sender, &packet));
  ASSERT_TRUE(Receive(&receiver, packet));
  // Forty unknown SSRCs are twice the table's limit, so if they were stored, SSRC 7 and its replay
  // window would be evicted.
  for (uint32_t ssrc = 100; ssrc < 140; ++ssrc) {
    std::vector<uint8_t> forged = Rtp(ssrc, 1);
    EXPECT_FALSE(Receive(&receiver, forged));
  }
  EXPECT_EQ(receiver.size(), 1u);
  EXPECT_FALSE(Receive(&receiver, packet)) << "replay still caught";
}

} // namespace
} // namespace voip
