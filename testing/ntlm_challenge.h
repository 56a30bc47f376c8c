// NTLM messages as a scripted server sees and sends them, for tests of the client's legs.
// Pure functions.
#ifndef TESTING_NTLM_CHALLENGE_H_
#define TESTING_NTLM_CHALLENGE_H_

#include <string>

namespace talk_base {

// A challenge message without target information, in base64 as it follows the scheme name.
std::string NtlmChallengeToken();
// The decoded token of a "Scheme <base64>" header value; empty when it holds none.
std::string DecodedAuthToken(const std::string &authorization);
// The NTLM message type (1 negotiate, 2 challenge, 3 authenticate) of such a header value; 0
// when it holds no NTLM message.
int NtlmMessageType(const std::string &authorization);

} // namespace talk_base

#endif // TESTING_NTLM_CHALLENGE_H_
