// Joining, trimming and wildcard matching of strings. Pure functions, any thread.
#ifndef BASE_STRING_UTILS_H_
#define BASE_STRING_UTILS_H_

#include <string>
#include <vector>

namespace talk_base {

// The items in order, separated by separator.
std::string JoinStrings(const std::vector<std::string> &items, char separator);

// text without leading and trailing " \n\r\t".
std::string string_trim(const std::string &text);

// Case-insensitive (ASCII) match of target against pattern, where "*" stands for any run of
// characters, also none, and every other character for itself. Linear in the length of target
// for each star of the pattern.
bool string_match(const char *target, const char *pattern);

} // namespace talk_base

#endif // BASE_STRING_UTILS_H_
