// Arbitrary challenges: every scheme answers with a result code and never reads past the text;
// the bytes also go, base64-encoded, to the NTLM challenge reader as a second leg.
#include <cstdint>
#include <string>

#include "base/base64.h"
#include "base/http_auth.h"
#include "base/http_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace talk_base;
  const std::string input(reinterpret_cast<const char *>(data), size);
  const CryptString password(InsecureCryptStringImpl("secret"));
  const SocketAddress server("proxy", 3128);

  HttpAttributeList attributes;
  HttpParseAttributes(input.data(), input.size(), attributes);
  uint32_t seconds;
  HttpDateToSeconds(input, &seconds);

  for (const char *scheme : {"", "Basic ", "Digest ", "NTLM ", "Negotiate "}) {
    const std::string challenge = scheme + input;
    HttpAuthContext *context = nullptr;
    std::string response, name;
    AnswerAuthChallenge(challenge.data(), challenge.size(), server, "GET", "/", "DOM\\user",
                        password, context, response, name);
    delete context;
  }

  HttpAuthContext *context = nullptr;
  std::string response, name;
  if (AnswerAuthChallenge("NTLM", 4, server, "GET", "/", "user", password, context, response,
                          name) == ACR_RESPONSE) {
    const std::string leg = "NTLM " + Base64::Encode(input);
    AnswerAuthChallenge(leg.data(), leg.size(), server, "GET", "/", "user", password, context,
                        response, name);
  }
  delete context;
  return 0;
}
