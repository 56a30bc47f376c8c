// Decoders and escapers of the text encodings over arbitrary bytes: no crash, no read or write
// outside the buffers, and every successful decode re-encodes to an equivalent text.
#include "base/text_encoding.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);

  std::string decoded;
  if (talk_base::UrlFormDecode(text, &decoded) && decoded.find('\0') == std::string::npos) {
    std::string again;
    if (!talk_base::UrlFormDecode(talk_base::UrlFormEncode(decoded), &again) || again != decoded)
      std::abort();
  }

  std::string bytes;
  if (talk_base::hex_decode(text, &bytes)) {
    std::string hex = talk_base::hex_encode(bytes.data(), bytes.size());
    std::string round_trip;
    if (!talk_base::hex_decode(hex, &round_trip) || round_trip != bytes)
      std::abort();
  }

  // A destination sized from the first byte exercises the cut-off before a partial escape.
  size_t capacity = size == 0 ? 0 : data[0] % 64;
  std::vector<char> dest(capacity);
  size_t written = talk_base::EscapeChars(dest.data(), capacity, text.data(), text.size(),
                                          talk_base::IllegalFileNameChars(), '%');
  if (capacity > 0 && written >= capacity)
    std::abort();

  std::vector<std::string> fields;
  talk_base::split(text, ';', &fields);
  talk_base::tokenize(text, ';', &fields);
  return 0;
}
