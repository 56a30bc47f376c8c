/*
 * Tests StunMessage and the free functions beside it, largely against hand-built bytes, so that
 * the wire layout is pinned and not merely a round trip. Header and Concat build input, ReadBytes
 * and WriteMessage pass messages through a ByteBuffer, and the tests compare bytes, attribute
 * counts or getter results. The published sample messages check the hashing against values this
 * code did not produce.
 */
#include "transport/stun_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/md5.h"

namespace cricket {
namespace {

using Bytes = std::vector<uint8_t>;

bool ReadBytes(const Bytes &bytes, StunMessage *message) {
  talk_base::ByteBuffer buffer(reinterpret_cast<const char *>(bytes.data()), bytes.size());
  return message->Read(&buffer);
}

Bytes WriteMessage(const StunMessage &message) {
  talk_base::ByteBuffer buffer;
  message.Write(&buffer);
  return Bytes(buffer.Data(), buffer.Data() + buffer.Length());
}

// A 20-byte header with the magic cookie and a fixed 12-letter id. The caller gives the length, so
// a test can make it disagree with what follows.
Bytes Header(uint16_t type, uint16_t length) {
  return {uint8_t(type >> 8),
          uint8_t(type),
          uint8_t(length >> 8),
          uint8_t(length),
          0x21,
          0x12,
          0xA4,
          0x42,
          'a',
          'b',
          'c',
          'd',
          'e',
          'f',
          'g',
          'h',
          'i',
          'j',
          'k',
          'l'};
}

Bytes Concat(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// RFC 5769 sample request and IPv4 response (SOFTWARE, ICE attributes, an odd-length USERNAME
// and FINGERPRINT that this reader skips; MESSAGE-INTEGRITY with the short-term password).
const Bytes kRfc5769Request = {
    0x00, 0x01, 0x00, 0x58, 0x21, 0x12, 0xa4, 0x42, 0xb7, 0xe7, 0xa7, 0x01, 0xbc, 0x34, 0xd6, 0x86,
    0xfa, 0x87, 0xdf, 0xae, 0x80, 0x22, 0x00, 0x10, 0x53, 0x54, 0x55, 0x4e, 0x20, 0x74, 0x65, 0x73,
    0x74, 0x20, 0x63, 0x6c, 0x69, 0x65, 0x6e, 0x74, 0x00, 0x24, 0x00, 0x04, 0x6e, 0x00, 0x01, 0xff,
    0x80, 0x29, 0x00, 0x08, 0x93, 0x2f, 0xf9, 0xb1, 0x51, 0x26, 0x3b, 0x36, 0x00, 0x06, 0x00, 0x09,
    0x65, 0x76, 0x74, 0x6a, 0x3a, 0x68, 0x36, 0x76, 0x59, 0x20, 0x20, 0x20, 0x00, 0x08, 0x00, 0x14,
    0x9a, 0xea, 0xa7, 0x0c, 0xbf, 0xd8, 0xcb, 0x56, 0x78, 0x1e, 0xf2, 0xb5, 0xb2, 0xd3, 0xf2, 0x49,
    0xc1, 0xb5, 0x71, 0xa2, 0x80, 0x28, 0x00, 0x04, 0xe5, 0x7a, 0x3b, 0xcf};
const Bytes kRfc5769Response = {
    0x01, 0x01, 0x00, 0x3c, 0x21, 0x12, 0xa4, 0x42, 0xb7, 0xe7, 0xa7, 0x01, 0xbc, 0x34, 0xd6, 0x86,
    0xfa, 0x87, 0xdf, 0xae, 0x80, 0x22, 0x00, 0x0b, 0x74, 0x65, 0x73, 0x74, 0x20, 0x76, 0x65, 0x63,
    0x74, 0x6f, 0x72, 0x20, 0x00, 0x20, 0x00, 0x08, 0x00, 0x01, 0xa1, 0x47, 0xe1, 0x12, 0xa6, 0x43,
    0x00, 0x08, 0x00, 0x14, 0x2b, 0x91, 0xf5, 0x99, 0xfd, 0x9e, 0x90, 0xc3, 0x8c, 0x74, 0x89, 0xf9,
    0x2a, 0xf9, 0xba, 0x53, 0xf0, 0x6b, 0xe7, 0xd7, 0x80, 0x28, 0x00, 0x04, 0xc0, 0x7d, 0x4c, 0x96};
const char kRfc5769Password[] = "VOgYmcXo6WrTqBz/QlBxDz";

TEST(StunMessageTest, ReadsAndRejectsHeaders) {
  // A length of 5 takes 8 bytes on the wire; the reader must step over all three padding bytes to
  // find the next attribute.
  const Bytes kUnknownOdd = {0x7F, 0x00, 0x00, 0x05, 1, 2, 3, 4, 5, 0x70, 0x70, 0x70};
  const Bytes kLifetime = {0x00, 0x0D, 0x00, 0x04, 0, 0, 0, 9};
  const Bytes kBadFamily = {0x00, 0x01, 0x00, 0x08, 0, 2, 0, 1, 1, 2, 3, 4};
  const Bytes kShortAttributeHeader = {0x00, 0x0D};
  // A length of 9 is rounded up to 12 with 4 bytes left, so skipping fails.
  const Bytes kUnknownPastEnd = {0x7F, 0x00, 0x00, 0x09, 1, 2, 3, 4};
  // 19 value bytes plus one of padding, so only the wrong integrity size is at issue.
  const Bytes kIntegrityOf19 = Concat({0x00, 0x08, 0x00, 0x13}, Bytes(20, 0));
  // 6 value bytes and 2 of padding make 12 with the attribute header; the 8-byte lifetime brings
  // the message length to 20.
  const Bytes kUnknownAttributes = {0x00, 0x0A, 0x00, 0x06, 0x00, 0x01,
                                    0x00, 0x06, 0x00, 0x08, 0x70, 0x70};
  // The message length in its case matches these 8 bytes, so the refusal has to come from the
  // attribute's own Read.
  const Bytes kStringPastEnd = {0x00, 0x14, 0x00, 0x08, 'r', 'e', 'a', 'l'};
  struct Case {
    const char *what;
    Bytes bytes;
    bool ok;
    size_t attributes;
  } cases[] = {
      {"empty message", Header(0x0001, 0), true, 0},
      {"trailing bytes", Concat(Header(0x0001, 0), {0, 0, 0, 0}), false, 0},
      {"length past the end", Header(0x0001, 4), false, 0},
      {"short header", Bytes(19, 0), false, 0},
      {"top type bit", Header(0x8001, 0), false, 0},
      {"bit 0x4000 is not checked", Header(0x4001, 0), true, 0},
      {"odd unknown skipped with padding",
       Concat(Header(0x0101, 20), Concat(kUnknownOdd, kLifetime)), true, 1},
      {"address family 2", Concat(Header(0x0101, 12), kBadFamily), false, 0},
      {"short attribute header", Concat(Header(0x0101, 2), kShortAttributeHeader), false, 0},
      {"unknown longer than the rest", Concat(Header(0x0101, 8), kUnknownPastEnd), false, 0},
      {"integrity of 19 bytes skipped", Concat(Header(0x0101, 24), kIntegrityOf19), true, 0},
      {"three unknown types then lifetime",
       Concat(Header(0x0111, 20), Concat(kUnknownAttributes, kLifetime)), true, 2},
      {"byte string past the end", Concat(Header(0x0101, 8), kStringPastEnd), false, 0},
  };
  for (const Case &c : cases) {
    StunMessage message;
    EXPECT_EQ(ReadBytes(c.bytes, &message), c.ok) << c.what;
    // The count is compared for accepted messages only, since a refused one may hold attributes
    // already read.
    if (c.ok) {
      EXPECT_EQ(message.attributes().size(), c.attributes) << c.what;
    }
  }
}

TEST(StunMessageTest, ClassicHeaderKeepsSixteenByteIdAndWritesNoCookie) {
  Bytes classic = Header(0x0001, 0);
  // Changing one cookie byte is enough to make the reader take the message for the older form.
  classic[4] = 'X';
  StunMessage message;
  ASSERT_TRUE(ReadBytes(classic, &message));
  // The literal is split because a hex escape takes in all hex digits after it, so \x42 would
  // swallow the letters a to f.
  EXPECT_EQ(message.transaction_id(), "X\x12\xA4\x42"
                                      "abcdefghijkl");
  EXPECT_EQ(WriteMessage(message), classic);

  StunMessage modern;
  ASSERT_TRUE(ReadBytes(Header(0x0001, 0), &modern));
  EXPECT_EQ(modern.transaction_id(), "abcdefghijkl");
  // The cookie is no part of the 12-byte id, yet Write puts it back.
  EXPECT_EQ(WriteMessage(modern), Header(0x0001, 0));
}

TEST(StunMessageTest, NewMessageIsEmptyWithZeroCharacterId) {
  StunMessage message;
  EXPECT_EQ(message.type(), 0);
  EXPECT_EQ(message.length(), 0);
  EXPECT_EQ(message.transaction_id(), "000000000000");
}

TEST(StunMessageTest, ByteStringIsPaddedWithLetterP) {
  StunMessage message;
  message.SetType(STUN_BINDING_REQUEST);
  message.SetTransactionId("abcdefghijkl");
  message.AddAttribute(std::make_unique<StunByteStringAttribute>(STUN_ATTR_DATA, "hello"));
  // 4 header bytes plus 5 value bytes rounded up to 8. The attribute's own length field stays 5.
  EXPECT_EQ(message.length(), 12);
  const Bytes expected =
      Concat(Header(0x0001, 12), {0x00, 0x13, 0x00, 0x05, 'h', 'e', 'l', 'l', 'o', 'p', 'p', 'p'});
  EXPECT_EQ(WriteMessage(message), expected);
}

// An error code has two layouts: between peers a plain number, from servers a class and a
// remainder. The caller picks the getter that fits the sender.
TEST(StunMessageTest, ErrorCodesBetweenPeersAndFromServers) {
  StunMessage message;
  message.SetType(STUN_BINDING_ERROR_RESPONSE);
  message.SetTransactionId("abcdefghijkl");
  auto error = CreateStunErrorCodeAttribute();
  error->SetPeerCode(STUN_ERROR_STALE_CREDENTIALS);
  error->SetReason(STUN_ERROR_REASON_STALE_CREDENTIALS);
  message.AddAttribute(std::move(error));
  // The value is 4 code bytes and 17 of reason, 21 in all; 3 of padding and the 4-byte attribute
  // header bring the message to 28. 0x01AE is 430.
  Bytes expected = Concat(Header(0x0111, 28), {0x00, 0x09, 0x00, 21, 0x00, 0x00, 0x01, 0xAE});
  const std::string reason = "STALE CREDENTIALS";
  expected.insert(expected.end(), reason.begin(), reason.end());
  expected.insert(expected.end(), {'p', 'p', 'p'});
  const Bytes written = WriteMessage(message);
  EXPECT_EQ(written, expected);

  StunMessage read;
  ASSERT_TRUE(ReadBytes(written, &read));
  ASSERT_NE(read.GetErrorCode(), nullptr);
  EXPECT_EQ(read.GetErrorCode()->GetPeerCode(), 430);
  EXPECT_EQ(read.GetErrorCode()->reason(), reason);

  // Class 4 and number 38 give 4 * 100 + 38 = 438.
  const Bytes from_server = Concat(Header(0x0113, 8), {0x00, 0x09, 0x00, 0x04, 0, 0, 4, 38});
  StunMessage server;
  ASSERT_TRUE(ReadBytes(from_server, &server));
  EXPECT_EQ(server.GetErrorCode()->GetServerCode(), 438);
}

TEST(StunMessageTest, MappedAddressFallsBackToXorMapped) {
  // The two addresses differ so that the result shows which attribute it came from.
  const talk_base::SocketAddress plain(0xC0000201, 32853);
  const talk_base::SocketAddress xored(0x0A000001, 4000);
  struct Case {
    const char *what;
    bool with_plain;
    talk_base::SocketAddress expected;
  } cases[] = {{"xor only", false, xored}, {"both", true, plain}};
  for (const Case &c : cases) {
    StunMessage message;
    message.SetType(STUN_BINDING_RESPONSE);
    // The XOR form goes in first, so the second case shows that the plain form wins by type and
    // not by position.
    message.AddAttribute(
        std::make_unique<StunXorAddressAttribute>(STUN_ATTR_XOR_MAPPED_ADDRESS, xored));
    if (c.with_plain)
      message.AddAttribute(std::make_unique<StunAddressAttribute>(STUN_ATTR_MAPPED_ADDRESS, plain));
    StunMessage read;
    ASSERT_TRUE(ReadBytes(WriteMessage(message), &read)) << c.what;
    ASSERT_NE(read.GetAddress(STUN_ATTR_MAPPED_ADDRESS), nullptr) << c.what;
    EXPECT_EQ(read.GetAddress(STUN_ATTR_MAPPED_ADDRESS)->address(), c.expected) << c.what;
  }
}

TEST(StunMessageTest, Rfc5769SamplesReadAndValidate) {
  StunMessage request;
  ASSERT_TRUE(ReadBytes(kRfc5769Request, &request));
  EXPECT_EQ(request.type(), STUN_BINDING_REQUEST);
  EXPECT_NE(request.GetByteString(STUN_ATTR_MESSAGE_INTEGRITY), nullptr);
  EXPECT_EQ(request.GetAttribute(STUN_ATTR_USERNAME), nullptr) << "9-byte USERNAME is skipped";

  StunMessage response;
  ASSERT_TRUE(ReadBytes(kRfc5769Response, &response));
  // Asked for as MAPPED-ADDRESS but carried in the XOR form, so this also passes through the
  // fallback.
  ASSERT_NE(response.GetAddress(STUN_ATTR_MAPPED_ADDRESS), nullptr);
  EXPECT_EQ(response.GetAddress(STUN_ATTR_MAPPED_ADDRESS)->address(),
            talk_base::SocketAddress(0xC0000201, 32853));

  // Validation reads the raw bytes, so attributes that Read skips still enter the hash. Both
  // samples end in a FINGERPRINT after the integrity, so they also need the header length
  // shortened before hashing.
  for (const Bytes *sample : {&kRfc5769Request, &kRfc5769Response}) {
    const char *data = reinterpret_cast<const char *>(sample->data());
    EXPECT_TRUE(ValidateMessageIntegrity(data, sample->size(), kRfc5769Password));
    EXPECT_FALSE(ValidateMessageIntegrity(data, sample->size(), "wrong"));
  }
}

TEST(StunMessageTest, IntegrityRoundTripAndRefusals) {
  StunMessage message;
  message.SetType(STUN_BINDING_REQUEST);
  message.SetTransactionId("abcdefghijkl");
  message.AddAttribute(
      std::make_unique<StunUInt32Attribute>(STUN_ATTR_SYSTEM_MARKER, kStunSystemMarker));
  message.AddAttribute(std::make_unique<StunByteStringAttribute>(STUN_ATTR_USERNAME, "userfrag"));
  message.AddMessageIntegrity("password");
  // 20 header bytes, 8 for the marker, 12 for the user name and 24 for the integrity: 64 bytes
  // with a header length of 44.
  const Bytes signed_bytes = WriteMessage(message);
  auto validate = [](const Bytes &bytes, const std::string &password) {
    return ValidateMessageIntegrity(reinterpret_cast<const char *>(bytes.data()), bytes.size(),
                                    password);
  };
  EXPECT_TRUE(validate(signed_bytes, "password"));
  EXPECT_FALSE(validate(signed_bytes, "passwore"));

  Bytes with_trailer = Concat(signed_bytes, {0x80, 0x28, 0x00, 0x04, 1, 2, 3, 4});
  // The header length has to grow with the trailer, from 44 to 52, or the size check would refuse
  // the message before any hashing. Changing the low byte is enough because the sum stays under
  // 256.
  with_trailer[3] = static_cast<uint8_t>(with_trailer[3] + 8);
  EXPECT_TRUE(validate(with_trailer, "password")) << "an attribute after the integrity";

  Bytes tampered = signed_bytes;
  // Byte 25 lies in the marker's value, which starts at 24, so the structure stays valid and the
  // refusal comes from the hash.
  tampered[25] ^= 1;
  EXPECT_FALSE(validate(tampered, "password"));
  EXPECT_FALSE(validate(Header(0x0001, 0), "password")) << "no integrity";
  // Cutting 4 bytes keeps the size a multiple of 4, so the refusal comes from the header length
  // check.
  Bytes truncated(signed_bytes.begin(), signed_bytes.end() - 4);
  EXPECT_FALSE(validate(truncated, "password")) << "size differs from the header";
  // Header length and size agree at 28 bytes; the attribute claims 20 value bytes where 4 remain.
  Bytes short_integrity = Concat(Header(0x0001, 8), {0x00, 0x08, 0x00, 0x14, 0, 0, 0, 0});
  EXPECT_FALSE(validate(short_integrity, "password")) << "integrity past the end";
}

TEST(StunMessageTest, LongTermKeyIsMd5OfJoinedCredentials) {
  std::string key;
  ASSERT_TRUE(ComputeLongTermKey("user", "realm", "pass", &key));
  ASSERT_EQ(key.size(), 16u);
  uint8_t digest[talk_base::kMD5DigestLength];
  talk_base::MD5Context context;
  talk_base::MD5Init(&context);
  // 15 is the length of the joined text without the terminating zero, which must not be hashed.
  talk_base::MD5Update(&context, "user:realm:pass", 15);
  talk_base::MD5Final(digest, &context);
  // The explicit size matters, since a digest may contain zero bytes.
  EXPECT_EQ(key, std::string(reinterpret_cast<const char *>(digest), 16));
}

TEST(StunMessageTest, ResponseTypes) {
  // Requests have both responses; types with a class bit set have neither. 0x0011 has just the low
  // class bit: refused as a request, yet no success response.
  struct Case {
    int type;
    int success;
    int error;
    bool is_success;
  } cases[] = {
      {0x0001, 0x0101, 0x0111, false}, {0x0003, 0x0103, 0x0113, false}, {0x0101, -1, -1, true},
      {0x0111, -1, -1, false},         {0x0011, -1, -1, false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(StunSuccessResponseType(c.type), c.success) << c.type;
    EXPECT_EQ(StunErrorResponseType(c.type), c.error) << c.type;
    EXPECT_EQ(IsStunSuccessResponseType(c.type), c.is_success) << c.type;
  }
}

} // namespace
} // namespace cricket
