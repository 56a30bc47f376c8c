// Base64 decoding of arbitrary bytes under every flag combination: no crash, the consumed count
// within the input, no more output than the input can give, and a strict success re-encodes to
// the same text.
#include "base/base64.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0)
    return 0;
  // The first byte picks the flags; 0 in a field stands for its first value.
  int parse = (data[0] & 3) == 0 ? 1 : data[0] & 3;
  int pad = ((data[0] >> 2) & 3) == 0 ? 1 : (data[0] >> 2) & 3;
  int term = ((data[0] >> 4) & 3) == 0 ? 1 : (data[0] >> 4) & 3;
  int flags = parse | (pad << 2) | (term << 4);
  const char *text = reinterpret_cast<const char *>(data + 1);
  size_t length = size - 1;

  std::string decoded;
  size_t used = 0;
  bool ok = talk_base::Base64::DecodeFromArray(text, length, flags, &decoded, &used);
  if (used > length || decoded.size() > (length / 4 + 1) * 3)
    std::abort();
  if (ok && flags == talk_base::Base64::DO_STRICT &&
      talk_base::Base64::Encode(decoded) != std::string(text, length))
    std::abort();
  return 0;
}
