// Name conversion and declension over arbitrary bytes: no crash and no read outside the input, a
// successful conversion to cp1251 converts back to the same text, and a name the declension
// leaves alone comes back byte for byte.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "namecase/cp1251.h"
#include "namecase/namecase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0)
    return 0;
  static const char *const kCases[] = {"Gen", "Dat", "Acc", "Ins", "Abl", "Nom"};
  const int sex = data[0] & 1;
  const int language = (data[0] >> 1) & 3; // 2 and 3 have no table
  const char *case_name = kCases[((data[0] >> 3) & 7) % 6];
  const char *kind = (data[0] & 0x40) != 0 ? "surnames" : "names";
  const std::string utf8(reinterpret_cast<const char *>(data + 1), size - 1);

  std::string cp1251(utf8.size() + 1, '\0');
  if (namecase::Utf8ToCp1251(utf8.data(), cp1251.data(), utf8.size()) == 0)
    return 0;
  cp1251.resize(std::strlen(cp1251.c_str()));
  if (namecase::Cp1251ToUtf8(cp1251.c_str()) != utf8.substr(0, utf8.find('\0')))
    std::abort();

  bool declined = false;
  const auto result = namecase::DeclineName(cp1251.data(), cp1251.size(), case_name, sex, kind,
                                            language, &declined);
  if (result == nullptr || (!declined && cp1251 != result.get()))
    std::abort();
  return 0;
}
