// Base64 (RFC 4648, section 4: standard alphabet, "=" padding) encoding, and decoding whose
// strictness is chosen by flags. Pure functions, any thread.
#ifndef BASE_BASE64_H_
#define BASE_BASE64_H_

#include <cstddef>
#include <string>

namespace talk_base {

class Base64 {
public:
  // Decode flags: one value of each of the three fields, added together.
  enum DecodeFlags {
    DO_PARSE_STRICT = 1, // stop at the first white space or illegal byte
    DO_PARSE_WHITE = 2,  // skip white space, stop at an illegal byte
    DO_PARSE_ANY = 3,    // skip white space and illegal bytes
    DO_PARSE_MASK = 3,

    DO_PAD_YES = 4,  // the last quantum must be completed with "="
    DO_PAD_ANY = 8,  // "=" may complete the last quantum
    DO_PAD_NO = 12,  // "=" is an illegal byte
    DO_PAD_MASK = 12,

    DO_TERM_BUFFER = 16, // the whole input must be consumed
    DO_TERM_CHAR = 32,   // may stop at a character boundary; unused bits must be zero
    DO_TERM_ANY = 48,    // may stop anywhere; unused bits are ignored
    DO_TERM_MASK = 48,

    DO_STRICT = DO_PARSE_STRICT | DO_PAD_YES | DO_TERM_BUFFER,
  };

  static void EncodeFromArray(const void *data, size_t length, std::string *result);
  static std::string Encode(const std::string &data);

  // Clears `result` and appends the decoded bytes, which stay there even on failure.
  // `data_used`, when given, receives the count of input bytes consumed.
  static bool DecodeFromArray(const char *data, size_t length, int flags, std::string *result,
                              size_t *data_used);
  static bool Decode(const std::string &data, int flags, std::string *result, size_t *data_used);
};

} // namespace talk_base

#endif // BASE_BASE64_H_
