// Byte-level text transformations: the form encoding of URL query values and its inverse, the
// escaping of characters a file name may not hold, lower-case hexadecimal text of bytes and its
// inverse, and splitting a text into fields. Every byte is taken by its value; no locale is
// consulted. Pure functions, any thread.
#ifndef BASE_TEXT_ENCODING_H_
#define BASE_TEXT_ENCODING_H_

#include <cstddef>
#include <string>
#include <vector>

namespace talk_base {

// A space becomes "+", letters, digits and -_.!~*'() stay, every other byte becomes "%XX"
// (upper-case digits). The text ends at its first zero byte.
std::string UrlFormEncode(const std::string &text);
// The inverse: "+" is a space and "%" with two hexadecimal digits (either case) is that byte.
// False, with `*decoded` holding what came before, when a "%" lacks two hexadecimal digits.
bool UrlFormDecode(const std::string &text, std::string *decoded);

// Copies `source` into `dest`, writing each byte found in `illegal` (a zero byte always is), and
// `escape` itself, as `escape` and two lower-case hexadecimal digits. Stops before a byte that
// would not fit together with the terminator; answers the bytes written before the terminator.
// A capacity of 3 × `source_length` + 1 always takes the whole source.
size_t EscapeChars(char *dest, size_t dest_capacity, const char *source, size_t source_length,
                   const char *illegal, char escape);
// The characters a file name may not hold: \ / : * ? " < > |
const char *IllegalFileNameChars();

// Encodes as many whole bytes as fit with a terminator; answers the digits written.
size_t HexEncodeToBuffer(char *dest, size_t dest_capacity, const char *data, size_t length);
std::string hex_encode(const char *data, size_t length);
// 0-15 give their lower-case digit; anything else (after taking the low 8 bits) gives "!".
char hex_encode_char(int value);
// The value of one hexadecimal digit (either case), or -1.
int HexDigitValue(char c);
// Reads pairs of hexadecimal digits (either case) into bytes. False, with `*bytes` holding the
// pairs before the fault, for an odd number of digits or any other character.
bool hex_decode(const std::string &text, std::string *bytes);

// Every delimiter ends a field, so empty fields are kept; an empty source gives none. Answers
// the number of fields.
size_t split(const std::string &source, char delimiter, std::vector<std::string> *fields);
// As split, but empty fields are dropped.
size_t tokenize(const std::string &source, char delimiter, std::vector<std::string> *fields);

} // namespace talk_base

#endif // BASE_TEXT_ENCODING_H_
