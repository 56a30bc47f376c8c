/*
 * Writes captures into a temporary folder and reads them back, first as raw pcapng blocks checked
 * byte by byte, then through tshark as an independent reader. The fixture starts a capture before
 * each of its tests. Blocks() stops that capture before reading, so its results include the end
 * markers of sessions still open at that point.
 */
#include "transport/rtp_dump.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "testing/temp_folder.h"
#include "testing/tshark.h"

namespace voip {
namespace {

constexpr uint32_t kLocalIp = 0x0A000001;  // 10.0.0.1
constexpr uint32_t kRemoteIp = 0xC0A80102; // 192.168.1.2

struct Block {
  uint32_t type;
  std::vector<uint8_t> body; // Without the type and the two length words.
};

// The top byte is widened to unsigned first, because shifting a value of 0x80 or more by 24 would
// not fit in an int.
uint32_t Le32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
// Block fields are read little-endian, but the IPv4 and UDP headers inside a packet are in network
// order.
uint16_t Be16(const uint8_t *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// Splits a pcapng file into blocks, checking each block's two length words agree.
std::vector<Block> ReadBlocks(const std::string &contents) {
  std::vector<Block> blocks;
  const auto *data = reinterpret_cast<const uint8_t *>(contents.data());
  size_t at = 0;
  // Twelve bytes is the smallest block: the type and two length words around an empty body.
  while (at + 12 <= contents.size()) {
    const uint32_t length = Le32(data + at + 4);
    EXPECT_EQ(length % 4, 0u);
    // A length below 12 would give a reversed body range, and a length of 0 would keep the loop in
    // place, so parsing ends here.
    if (length < 12 || at + length > contents.size()) {
      ADD_FAILURE() << "block at " << at << " overruns the file";
      break;
    }
    EXPECT_EQ(Le32(data + at + length - 4), length) << "trailing length at " << at;
    // The body skips 8 bytes in front and 4 behind, so a block of length 32 yields 20 bytes.
    blocks.push_back({Le32(data + at), {data + at + 8, data + at + length - 4}});
    at += length;
  }
  // Fewer than 12 leftover bytes end the loop quietly; this check reports them.
  EXPECT_EQ(at, contents.size());
  return blocks;
}

std::vector<Block> OfType(const std::vector<Block> &blocks, uint32_t type) {
  std::vector<Block> out;
  for (const Block &block : blocks) {
    if (block.type == type)
      out.push_back(block);
  }
  return out;
}

// A file that cannot be opened gives an empty string, which ReadBlocks turns into an empty list.
std::string ReadAll(const std::string &path) {
  std::string contents;
  if (FILE *file = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
      contents.append(buffer, n);
    std::fclose(file);
  }
  return contents;
}

class RtpDumpTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    ASSERT_TRUE(dump_.Start("acct"));
    // Kept separately because Stop clears the path that dump_ reports.
    path_ = dump_.path();
  }
  std::vector<Block> Blocks() {
    dump_.Stop();
    return ReadBlocks(ReadAll(path_));
  }
  bool Send(const std::string &peer, size_t size) {
    std::vector<unsigned char> packet(size, 0x80);
    return dump_.WriteSent(peer, true, packet.data(), static_cast<unsigned>(size), kLocalIp, 4000,
                           kRemoteIp, 5000);
  }
  bool Receive(const std::string &peer, size_t size) {
    std::vector<unsigned char> packet(size, 0x90);
    // Local and remote are passed in the same order as in Send; turning them round is left to
    // WriteReceived.
    return dump_.WriteReceived(peer, false, packet.data(), static_cast<unsigned>(size), kLocalIp,
                               4000, kRemoteIp, 5000);
  }

  talk_base::TempFolder folder_;
  // Declared after folder_ because it is built from the folder's path, and so that it is
  // destroyed, closing the file, before the folder object goes.
  RtpDump dump_{folder_.path()};
  std::string path_;
};

TEST(RtpDumpFileNameTest, StampAndSafeName) {
  std::tm time{};
  time.tm_year = 2019 - 1900;
  time.tm_mon = 2;
  time.tm_mday = 25;
  time.tm_hour = 14;
  time.tm_min = 5;
  time.tm_sec = 9;
  // Backslash, colon, space and newline each become one underscore, and an empty name still leaves
  // the separator after the stamp.
  struct Case {
    const char *name;
    const char *expected;
  } cases[] = {
      {"x", "2019.03.25_14.05.09_x.pcapng"},
      {"user@host.com", "2019.03.25_14.05.09_user@host.com.pcapng"},
      {"../../etc/passwd", "2019.03.25_14.05.09_.._.._etc_passwd.pcapng"},
      {"a\\b:c d\n", "2019.03.25_14.05.09_a_b_c_d_.pcapng"},
      {"", "2019.03.25_14.05.09_.pcapng"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(RtpDump::FileName(time, c.name), c.expected) << "name " << c.name;
}

TEST_F(RtpDumpTest, FileLiesInWorkDirectory) {
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(path_.rfind(folder_.path(), 0), 0u) << path_;
  // The search begins just past the folder's path, so it holds only if that path ends in a slash
  // and Start added no second one.
  EXPECT_EQ(path_.find('/', folder_.path().size()), std::string::npos) << path_;
  EXPECT_EQ(access(path_.c_str(), F_OK), 0);
}

TEST_F(RtpDumpTest, PacketBlockLayoutAndPadding) {
  ASSERT_TRUE(dump_.OpenSession("peer1"));
  ASSERT_TRUE(dump_.OpenSession("peer1")); // A second open changes nothing.
  // With 28 header bytes these capture 128, 129, 130 and 131 bytes, which need 0, 3, 2 and 1 bytes
  // of padding.
  const size_t sizes[] = {100, 101, 102, 103};
  for (size_t size : sizes)
    ASSERT_TRUE(Send("peer1", size)) << size;
  ASSERT_TRUE(Receive("peer1", 60));
  EXPECT_FALSE(Send("nobody", 10)); // No session, not written.

  const std::vector<Block> blocks = Blocks();
  ASSERT_FALSE(blocks.empty());
  // In pcapng a section header opens the file, type 1 describes an interface and type 6 carries a
  // packet. Two descriptions show that the second open added none.
  EXPECT_EQ(blocks[0].type, 0x0A0D0D0Au);
  EXPECT_EQ(OfType(blocks, 1).size(), 2u);
  const std::vector<Block> packets = OfType(blocks, 6);
  // Five packets and the two end markers that Stop writes.
  ASSERT_EQ(packets.size(), 7u);
  for (size_t i = 0; i < 4; ++i) {
    const std::vector<uint8_t> &body = packets[i].body;
    // 20 bytes of IPv4 header and 8 of UDP precede the payload.
    const size_t captured = 28 + sizes[i];
    // Offset 12 holds the captured length and 16 the original one; they are equal because nothing
    // is cut off. The packet itself starts at offset 20.
    ASSERT_EQ(Le32(&body[12]), captured) << sizes[i];
    EXPECT_EQ(Le32(&body[16]), captured) << sizes[i];
    EXPECT_EQ(Le32(&body[0]), 0u) << "dst interface";
    const uint8_t *ip = &body[20];
    // 0x45 is IP version 4 with a header of five words, and protocol 17 below is UDP.
    EXPECT_EQ(ip[0], 0x45);
    EXPECT_EQ(Be16(ip + 2), captured) << sizes[i];
    EXPECT_EQ(ip[9], 17);
    EXPECT_EQ(Be16(ip + 20), 4000);
    EXPECT_EQ(Be16(ip + 22), 5000);
    EXPECT_EQ(Be16(ip + 24), sizes[i] + 8) << sizes[i];
    const size_t padded = (captured + 3) / 4 * 4;
    for (size_t p = captured; p < padded; ++p)
      EXPECT_EQ(body[20 + p], 0) << "padding of " << sizes[i];
    // The comment option follows the padding.
    const uint8_t *option = &body[20 + padded];
    // Option code 1 is a comment. Its text follows 4 bytes of code and length, and reading only
    // the low length byte is enough for this short text.
    EXPECT_EQ(option[0] | option[1] << 8, 1);
    const std::string comment(reinterpret_cast<const char *>(option + 4), option[2]);
    EXPECT_EQ(comment, "type:audio dst:peer1 host:acct");
  }
  // Interface numbers follow the order of addition, and the sent interface of a peer is added
  // first.
  EXPECT_EQ(Le32(&packets[4].body[0]), 1u) << "src interface";
  EXPECT_EQ(Be16(&packets[4].body[20 + 20]), 5000) << "received: source is the remote port";
}

TEST_F(RtpDumpTest, CloseSessionWritesEndMarkersThenNothing) {
  ASSERT_TRUE(dump_.OpenSession("p"));
  ASSERT_TRUE(Send("p", 20));
  dump_.CloseSession("p");
  EXPECT_FALSE(Send("p", 20));
  EXPECT_FALSE(Receive("p", 20));
  const std::vector<Block> packets = OfType(Blocks(), 6);
  // One sent packet and two markers from CloseSession. The session is gone by the time Blocks()
  // stops the capture, so Stop adds no more.
  ASSERT_EQ(packets.size(), 3u);
  for (size_t i = 1; i < 3; ++i) {
    // 28 header bytes and the 4 marker bytes.
    EXPECT_EQ(Le32(&packets[i].body[12]), 32u);
    EXPECT_EQ(packets[i].body[20 + 28], 0x08);
    EXPECT_EQ(packets[i].body[20 + 29], 0xCB);
  }
}

TEST(RtpDumpStartTest, UnwritableFolderFails) {
  RtpDump dump("/nonexistent-folder-for-capture");
  EXPECT_FALSE(dump.Start("x"));
  // Opening succeeds even though Start failed, because without a writer the peer is merely
  // recorded; the write is what reports that nothing is captured.
  EXPECT_TRUE(dump.OpenSession("p"));
  EXPECT_FALSE(
      dump.WriteSent("p", true, reinterpret_cast<const unsigned char *>("abcd"), 4, 0, 0, 0, 0));
}

// A standard analyser reads the file and sees the synthetic IPv4/UDP packets.
TEST_F(RtpDumpTest, TsharkReadsFile) {
  const std::string missing = talk_base::TsharkMissing();
  if (!missing.empty())
    GTEST_SKIP() << missing;
  ASSERT_TRUE(dump_.OpenSession("peer"));
  ASSERT_TRUE(Send("peer", 100));
  ASSERT_TRUE(Receive("peer", 61));
  dump_.Stop();
  std::string output, error;
  ASSERT_TRUE(talk_base::TsharkFields(
      path_, "frame.len ip.src ip.dst udp.srcport udp.dstport udp.length", &output, &error))
      << error;
  // The frame length is the payload plus 28 and the UDP length the payload plus 8: 100 gives 128
  // and 108, 61 gives 89 and 69, and the 4-byte markers give 32 and 12. Padding is not counted.
  EXPECT_EQ(output, "128,10.0.0.1,192.168.1.2,4000,5000,108\n"
                    "89,192.168.1.2,10.0.0.1,5000,4000,69\n"
                    "32,0.0.0.0,0.0.0.0,0,0,12\n"
                    "32,0.0.0.0,0.0.0.0,0,0,12\n");
}

} // namespace
} // namespace voip
