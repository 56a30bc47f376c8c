#include "platform/sspi/ntlm_session.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Hex(const NtlmBytes &bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t b : bytes) {
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 15]);
  }
  return text;
}

NtlmBytes FromHex(const std::string &text) {
  NtlmBytes bytes;
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return bytes;
}

// The published example of the NTLM protocol description: user "User", domain "Domain",
// password "Password", server challenge 0123456789abcdef, client challenge aa..aa, time 0.
const uint8_t kServerChallenge[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
const uint8_t kClientChallenge[8] = {0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa};
const char kTargetInfo[] = "02000c0044006f006d00610069006e0001000c005300650072007600650072000000"
                           "0000";

TEST(NtlmSessionTest, PublishedValues) {
  EXPECT_EQ("a4f49c406510bdcab6824ee7c30fd852", Hex(NtlmSession::NtOwfV1("Password")));
  const NtlmBytes key = NtlmSession::NtOwfV2("Password", "User", "Domain");
  EXPECT_EQ("0c868a403bfd7a93a3001ef22ef02e3f", Hex(key));
  EXPECT_EQ("86c35097ac9cec102554764a57cccc19aaaaaaaaaaaaaaaa",
            Hex(NtlmSession::LmV2Response(key, kServerChallenge, kClientChallenge)));
  const NtlmBytes nt =
      NtlmSession::NtV2Response(key, kServerChallenge, kClientChallenge, 0, FromHex(kTargetInfo));
  EXPECT_EQ("68cd0ab851e51c96aabc927bebef6a1c", Hex(NtlmBytes(nt.begin(), nt.begin() + 16)));

  const NtlmBytes hash = NtlmSession::NtOwfV1("Password");
  EXPECT_EQ("67c43011f30298a2ad35ece64f16331c44bdbed927841f94",
            Hex(NtlmSession::NtV1Response(hash, kServerChallenge)));
  EXPECT_EQ("7537f803ae367128ca458204bde7caf81e97ed2683267232",
            Hex(NtlmSession::NtV1Response(
                hash, NtlmSession::SessionChallenge(kServerChallenge, kClientChallenge).data())));
}

constexpr uint8_t kExtendedSessionSecurity = 0x08; // in the third flags byte

NtlmBytes Challenge(const NtlmBytes &target_info, uint8_t third_flags_byte = 0) {
  NtlmBytes message = {'N', 'T', 'L', 'M', 'S', 'S', 'P', 0, 2, 0, 0, 0};
  message.resize(48, 0);
  message[20] = 0x01; // unicode
  message[22] = third_flags_byte;
  std::copy(kServerChallenge, kServerChallenge + 8, message.begin() + 24);
  message[40] = static_cast<uint8_t>(target_info.size());
  message[42] = static_cast<uint8_t>(target_info.size());
  message[44] = 48;
  message.insert(message.end(), target_info.begin(), target_info.end());
  return message;
}

TEST(NtlmSessionTest, MessagesCarryTheResponses) {
  NtlmSession session("User", "Domain", "Password");
  const NtlmBytes negotiate = session.NegotiateMessage();
  ASSERT_EQ(32u, negotiate.size());
  EXPECT_EQ("4e544c4d5353500001000000", Hex(NtlmBytes(negotiate.begin(), negotiate.begin() + 12)));

  session.set_client_challenge(kClientChallenge);
  session.set_timestamp(0);
  const NtlmBytes challenge = Challenge(FromHex(kTargetInfo));
  NtlmBytes authenticate;
  ASSERT_TRUE(session.AuthenticateMessage(challenge.data(), challenge.size(), &authenticate));
  const std::string text = Hex(authenticate);
  EXPECT_EQ(0u, text.find("4e544c4d5353500003000000"));
  EXPECT_NE(std::string::npos, text.find("68cd0ab851e51c96aabc927bebef6a1c"));
  EXPECT_NE(std::string::npos, text.find(Hex({'U', 0, 's', 0, 'e', 0, 'r', 0})));
}

// The (length, offset) field at `offset` of the authenticate message, as hex.
std::string FieldHex(const NtlmBytes &message, size_t offset) {
  const size_t length = message[offset] | (message[offset + 1] << 8);
  const size_t start = message[offset + 4] | (message[offset + 5] << 8);
  return Hex(NtlmBytes(message.begin() + start, message.begin() + start + length));
}

TEST(NtlmSessionTest, ChallengeWithoutTargetInformationGetsNtlmV1) {
  struct Case {
    const char *name;
    uint8_t flags;
    const char *lm;
    const char *nt;
  } cases[] = {
      // No LM-hash response: the NT response goes in both fields.
      {"plain", 0, "67c43011f30298a2ad35ece64f16331c44bdbed927841f94",
       "67c43011f30298a2ad35ece64f16331c44bdbed927841f94"},
      {"extended session security", kExtendedSessionSecurity,
       "aaaaaaaaaaaaaaaa00000000000000000000000000000000",
       "7537f803ae367128ca458204bde7caf81e97ed2683267232"},
  };
  for (const Case &c : cases) {
    NtlmSession session("User", "Domain", "Password");
    session.set_client_challenge(kClientChallenge);
    const NtlmBytes challenge = Challenge({}, c.flags);
    NtlmBytes authenticate;
    ASSERT_TRUE(session.AuthenticateMessage(challenge.data(), challenge.size(), &authenticate))
        << c.name;
    EXPECT_EQ(c.lm, FieldHex(authenticate, 12)) << c.name;
    EXPECT_EQ(c.nt, FieldHex(authenticate, 20)) << c.name;
    EXPECT_EQ(c.flags, authenticate[62] & kExtendedSessionSecurity) << c.name;
  }
}

TEST(NtlmSessionTest, MalformedChallengesAreRefused) {
  NtlmSession session("u", "", "p");
  NtlmBytes good = Challenge(FromHex(kTargetInfo));
  NtlmBytes out;
  struct Case {
    const char *name;
    NtlmBytes message;
  } cases[] = {
      {"empty", {}},
      {"short", NtlmBytes(good.begin(), good.begin() + 20)},
      {"wrong type",
       [&] {
         NtlmBytes m = good;
         m[8] = 3;
         return m;
       }()},
      {"wrong signature",
       [&] {
         NtlmBytes m = good;
         m[0] = 'X';
         return m;
       }()},
      {"target info past the end",
       [&] {
         NtlmBytes m = good;
         m[44] = 0xf0;
         return m;
       }()},
      {"target info length past the end",
       [&] {
         NtlmBytes m = good;
         m[40] = 0xff;
         m[41] = 0xff;
         return m;
       }()},
  };
  for (const Case &c : cases)
    EXPECT_FALSE(session.AuthenticateMessage(c.message.data(), c.message.size(), &out)) << c.name;
}

} // namespace
