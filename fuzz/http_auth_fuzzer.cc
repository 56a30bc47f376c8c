// Arbitrary challenges: every scheme answers with a result code and never reads past the text;
// the bytes also go, base64-encoded, to the NTLM challenge reader as a second leg.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "base/base64.h"
#include "base/http_auth.h"
#include "base/http_common.h"

// Negotiate with a password asks the realm's KDC for a ticket: a configuration of no realm and
// no look-ups keeps every run on this machine.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  static char path[] = "/tmp/telvo_fuzz_krb5_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0)
    return 0;
  static const char kConfig[] = "[libdefaults]\n dns_lookup_kdc = false\n"
                                " dns_lookup_realm = false\n dns_uri_lookup = false\n";
  const bool written = write(fd, kConfig, sizeof(kConfig) - 1) == sizeof(kConfig) - 1;
  close(fd);
  if (written) {
    atexit([] { unlink(path); });
    setenv("KRB5_CONFIG", path, 1);
    setenv("KRB5CCNAME", "MEMORY:telvo-fuzz", 1);
  }
  return 0;
}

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
