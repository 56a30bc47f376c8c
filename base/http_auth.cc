#include "base/http_auth.h"

#include <string.h>
#include <strings.h>

#include <cstdio>
#include <ctime>
#include <vector>

#include "base/base64.h"
#include "base/http_common.h"
#include "base/md5.h"
#include "base/negotiate_auth_context.h"
#include "base/random.h"
#include "base/secret_buffer.h"
#include "base/text_encoding.h"

namespace talk_base {
namespace {

constexpr size_t kTokenBufferSize = 12000;
constexpr unsigned long kContextFlags =
    ISC_REQ_REPLAY_DETECT | ISC_REQ_SEQUENCE_DETECT | ISC_REQ_CONFIDENTIALITY;
constexpr size_t kMaxDomain = 15;
constexpr size_t kMaxUserOrPassword = 255;

std::string Md5Hex(const char *data, size_t length) {
  MD5Context context;
  MD5Init(&context);
  MD5Update(&context, data, static_cast<uint32_t>(length));
  uint8_t digest[kMD5DigestLength];
  MD5Final(digest, &context);
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t byte : digest) {
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 15]);
  }
  return hex;
}

// 32 lower-case hexadecimal digits. Random, so that no two answers share one (RFC 2617 counts
// on it against chosen-plaintext attacks); the clock only when the random source fails.
std::string ClientNonce() {
  char bytes[16];
  if (CreateRandomData(bytes, sizeof(bytes)))
    return hex_encode(bytes, sizeof(bytes));
  char now[32];
  snprintf(now, sizeof(now), "%d", static_cast<int>(time(nullptr)));
  return MD5Hex(now);
}

AuthChallengeResult AnswerBasic(const std::string &user_name, const CryptString &password,
                                HttpAuthContext *&context, std::string &response,
                                const std::string &scheme) {
  if (context || user_name.empty())
    return ACR_CREDENTIALS;
  context = new HttpAuthContext(scheme);
  SecretBuffer secret;
  secret.Append(user_name);
  secret.Append(":", 1);
  SecretBuffer pass(password);
  secret.Append(pass.data(), pass.size());
  std::string encoded;
  Base64::EncodeFromArray(secret.data(), secret.size(), &encoded);
  response = scheme + " " + encoded;
  explicit_bzero(&encoded[0], encoded.size()); // the password, merely encoded
  return ACR_RESPONSE;
}

AuthChallengeResult AnswerDigest(const HttpAttributeList &attributes, const std::string &method,
                                 const std::string &uri, const std::string &user_name,
                                 const CryptString &password, HttpAuthContext *&context,
                                 std::string &response, const std::string &scheme) {
  if (context || user_name.empty())
    return ACR_CREDENTIALS;
  context = new HttpAuthContext(scheme);

  const std::string cnonce = ClientNonce();
  const std::string nc = "00000001";

  std::string realm, nonce, qop, opaque;
  HttpHasAttribute(attributes, "realm", &realm);
  HttpHasAttribute(attributes, "nonce", &nonce);
  const bool has_qop = HttpHasAttribute(attributes, "qop", &qop);
  const bool has_opaque = HttpHasAttribute(attributes, "opaque", &opaque);
  if (has_qop)
    qop = "auth"; // whatever the server offered

  SecretBuffer a1;
  a1.Append(user_name + ":" + realm + ":");
  SecretBuffer pass(password);
  a1.Append(pass.data(), pass.size());
  const std::string ha1 = Md5Hex(a1.data(), a1.size());
  const std::string ha2 = MD5Hex(method + ":" + uri);
  const std::string middle = has_qop ? nonce + ":" + nc + ":" + cnonce + ":" + qop : nonce;
  const std::string digest = MD5Hex(ha1 + ":" + middle + ":" + ha2);

  response = scheme + " username=" + quote(user_name) + ", realm=" + quote(realm) +
             ", nonce=" + quote(nonce) + ", uri=" + quote(uri);
  if (has_qop)
    response += ", qop=" + qop + ", nc=" + nc + ", cnonce=" + quote(cnonce);
  response += ", response=\"" + digest + "\"";
  if (has_opaque)
    response += ", opaque=" + quote(opaque);
  return ACR_RESPONSE;
}

AuthChallengeResult AnswerNegotiate(const HttpAttributeList &attributes,
                                    const SocketAddress &server, const std::string &user_name,
                                    const CryptString &password, HttpAuthContext *&context,
                                    std::string &response, const std::string &scheme,
                                    const char *package) {
  char target[256];
  snprintf(target, sizeof(target), "HTTP/%s", server.ToString().c_str());

  std::vector<char> token(kTokenBufferSize);
  SecBuffer out_buffer = {static_cast<unsigned long>(token.size()), SECBUFFER_TOKEN, token.data()};
  SecBufferDesc out_desc = {SECBUFFER_VERSION, 1, &out_buffer};
  unsigned long attributes_out = 0;
  TimeStamp lifetime;

  bool specified_credentials = !user_name.empty();
  size_t steps = 0;
  SECURITY_STATUS status = SEC_E_OK;
  auto *negotiate = static_cast<NegotiateAuthContext *>(context);
  if (negotiate) {
    steps = ++negotiate->steps;
    if (steps >= NegotiateAuthContext::kMaxSteps)
      return ACR_ERROR;
    std::string token_text, decoded;
    if (HttpHasNthAttribute(attributes, 1, &token_text, nullptr) &&
        Base64::Decode(token_text, Base64::DO_STRICT, &decoded, nullptr)) {
      SecBuffer in_buffer = {static_cast<unsigned long>(decoded.size()), SECBUFFER_TOKEN,
                             &decoded[0]};
      SecBufferDesc in_desc = {SECBUFFER_VERSION, 1, &in_buffer};
      status =
          InitializeSecurityContextA(&negotiate->credentials, &negotiate->context, target,
                                     kContextFlags, 0, SECURITY_NATIVE_DREP, &in_desc, 0,
                                     &negotiate->context, &out_desc, &attributes_out, &lifetime);
      if (!SEC_SUCCESS(status))
        return ACR_ERROR;
    } else if (negotiate->specified_credentials) {
      // The server refused the given credentials; try once more with the default ones.
      delete context;
      context = negotiate = nullptr;
      specified_credentials = false;
    } else {
      return ACR_CREDENTIALS;
    }
  }

  if (!negotiate) {
    CredHandle credentials;
    SECURITY_STATUS acquired;
    if (specified_credentials) {
      const size_t backslash = user_name.find('\\');
      std::string domain, user;
      if (backslash == std::string::npos) {
        user = user_name.substr(0, kMaxUserOrPassword);
      } else {
        domain = user_name.substr(0, backslash).substr(0, kMaxDomain);
        user = user_name.substr(backslash + 1, kMaxUserOrPassword);
      }
      SecretBuffer pass(password);
      SEC_WINNT_AUTH_IDENTITY_A identity;
      identity.User = reinterpret_cast<unsigned char *>(&user[0]);
      identity.UserLength = static_cast<unsigned long>(user.size());
      identity.Domain = reinterpret_cast<unsigned char *>(&domain[0]);
      identity.DomainLength = static_cast<unsigned long>(domain.size());
      identity.Password = reinterpret_cast<unsigned char *>(pass.data());
      identity.PasswordLength = static_cast<unsigned long>(
          pass.size() < kMaxUserOrPassword ? pass.size() : kMaxUserOrPassword);
      identity.Flags = SEC_WINNT_AUTH_IDENTITY_ANSI;
      acquired = AcquireCredentialsHandleA(nullptr, package, SECPKG_CRED_OUTBOUND, nullptr,
                                           &identity, nullptr, nullptr, &credentials, &lifetime);
    } else {
      acquired = AcquireCredentialsHandleA(nullptr, package, SECPKG_CRED_OUTBOUND, nullptr, nullptr,
                                           nullptr, nullptr, &credentials, &lifetime);
    }
    if (!SEC_SUCCESS(acquired))
      return ACR_IGNORE;

    CtxtHandle security_context;
    status = InitializeSecurityContextA(&credentials, nullptr, target, kContextFlags, 0,
                                        SECURITY_NATIVE_DREP, nullptr, 0, &security_context,
                                        &out_desc, &attributes_out, &lifetime);
    if (!SEC_SUCCESS(status)) {
      FreeCredentialsHandle(&credentials);
      return ACR_IGNORE;
    }
    negotiate = new NegotiateAuthContext(scheme, credentials, security_context);
    negotiate->specified_credentials = specified_credentials;
    negotiate->steps = steps;
    context = negotiate;
  }

  if (status == SEC_I_COMPLETE_NEEDED || status == SEC_I_COMPLETE_AND_CONTINUE) {
    if (!SEC_SUCCESS(CompleteAuthToken(&negotiate->context, &out_desc)))
      return ACR_ERROR;
  }
  std::string encoded;
  Base64::EncodeFromArray(out_buffer.pvBuffer, out_buffer.cbBuffer, &encoded);
  response = scheme + " " + encoded;
  return ACR_RESPONSE;
}

} // namespace

AuthChallengeResult AnswerAuthChallenge(const char *challenge, size_t challenge_length,
                                        const SocketAddress &server, const std::string &method,
                                        const std::string &uri, const std::string &user_name,
                                        const CryptString &password, HttpAuthContext *&context,
                                        std::string &response, std::string &scheme) {
  HttpAttributeList attributes;
  HttpParseAttributes(challenge, challenge_length, attributes);
  HttpHasNthAttribute(attributes, 0, &scheme, nullptr);

  if (context && context->scheme != scheme)
    return ACR_IGNORE;

  if (strcasecmp(scheme.c_str(), "basic") == 0)
    return AnswerBasic(user_name, password, context, response, scheme);
  if (strcasecmp(scheme.c_str(), "digest") == 0)
    return AnswerDigest(attributes, method, uri, user_name, password, context, response, scheme);
  if (strcasecmp(scheme.c_str(), "negotiate") == 0)
    return AnswerNegotiate(attributes, server, user_name, password, context, response, scheme,
                           "Negotiate");
  if (strcasecmp(scheme.c_str(), "ntlm") == 0)
    return AnswerNegotiate(attributes, server, user_name, password, context, response, scheme,
                           "NTLM");
  return ACR_IGNORE;
}

} // namespace talk_base
