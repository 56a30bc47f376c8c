#include "testing/ntlm_challenge.h"

#include "base/base64.h"

namespace talk_base {

std::string NtlmChallengeToken() {
  std::string message("NTLMSSP\0\x02\0\0\0", 12);
  message.resize(48, '\0');
  message[20] = 0x01; // unicode
  for (int i = 0; i < 8; ++i)
    message[24 + i] = static_cast<char>(0x11 * (i + 1)); // the server challenge
  message[44] = 48;                                      // empty target information at the end
  return Base64::Encode(message);
}

std::string DecodedAuthToken(const std::string &authorization) {
  const size_t space = authorization.find(' ');
  if (space == std::string::npos)
    return std::string();
  std::string decoded;
  if (!Base64::Decode(authorization.substr(space + 1), Base64::DO_STRICT, &decoded, nullptr))
    return std::string();
  return decoded;
}

int NtlmMessageType(const std::string &authorization) {
  const std::string token = DecodedAuthToken(authorization);
  if (token.size() < 12 || token.compare(0, 8, std::string("NTLMSSP\0", 8)) != 0)
    return 0;
  return static_cast<unsigned char>(token[8]);
}

} // namespace talk_base
