// Random data, identifiers and strings from the process-wide secure generator. Any thread.
#ifndef BASE_RANDOM_H_
#define BASE_RANDOM_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace talk_base {

bool CreateRandomData(void *buffer, size_t length);

// 32 random bits; 0 when the system's random source fails.
uint32_t CreateRandomId();

// length characters of the Base64 alphabet (RFC 4648); empty when the random source fails.
std::string CreateRandomString(size_t length);

// length characters, each alphabet[random byte % alphabet size]: uniform only when the alphabet
// size divides 256. False, with out empty, when the random source fails or the alphabet is empty.
bool CreateRandomString(size_t length, const std::string &alphabet, std::string *out);

} // namespace talk_base

#endif // BASE_RANDOM_H_
