/*
 * Turns bytes from one process-wide generator into ids and text; each draw passes through
 * CreateRandomData, whose failure surfaces as false, 0 or an empty string.
 */
#include "base/random.h"

#include <vector>

#include "base/secure_random_generator.h"

namespace talk_base {
namespace {

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

RandomGenerator &ProcessRandomGenerator() {
  static SecureRandomGenerator generator;
  return generator;
}

} // namespace

bool CreateRandomData(void *buffer, size_t length) {
  return ProcessRandomGenerator().Generate(buffer, length);
}

uint32_t CreateRandomId() {
  uint32_t id = 0;
  if (!CreateRandomData(&id, sizeof(id))) {
    return 0;
  }
  return id;
}

std::string CreateRandomString(size_t length) {
  std::string text;
  // The result needs no check: out is cleared first and filled only after a successful draw, so a
  // failure leaves text empty.
  CreateRandomString(length, kBase64Alphabet, &text);
  return text;
}

bool CreateRandomString(size_t length, const std::string &alphabet, std::string *out) {
  out->clear();
  if (alphabet.empty()) {
    return false;
  }
  std::vector<unsigned char> bytes(length);
  if (!CreateRandomData(bytes.data(), bytes.size())) {
    return false;
  }
  out->reserve(length);
  for (unsigned char byte : bytes) {
    // With the 64 Base64 characters, byte 200 gives index 200 % 64 = 8, the letter I.
    out->push_back(alphabet[byte % alphabet.size()]);
  }
  return true;
}

} // namespace talk_base
