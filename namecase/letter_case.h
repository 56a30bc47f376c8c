// Capital and small letters of cp1251 (Latin, Russian and the Ukrainian and Belarusian extras).
#ifndef NAMECASE_LETTER_CASE_H_
#define NAMECASE_LETTER_CASE_H_

namespace namecase {

// The other-case form of a cp1251 letter, or the byte itself when it has none.
unsigned char ToUpperCp1251(unsigned char byte);
unsigned char ToLowerCp1251(unsigned char byte);

inline bool IsUpperCp1251(unsigned char byte) { return ToLowerCp1251(byte) != byte; }
inline bool IsLowerCp1251(unsigned char byte) { return ToUpperCp1251(byte) != byte; }

} // namespace namecase

#endif // NAMECASE_LETTER_CASE_H_
