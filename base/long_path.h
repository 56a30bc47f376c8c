// The path form that the file functions take. Any thread.
#ifndef BASE_LONG_PATH_H_
#define BASE_LONG_PATH_H_

#include <string>

// Converts a UTF-8 path into the absolute, lexically normalised path ("." and ".." resolved,
// repeated "/" collapsed, relative paths taken from the current folder) as UTF-16. On Windows
// this is the "\\?\" long form; Linux has no length prefix and keeps "/" (a "\" is an ordinary
// file name character there). False for an empty path, a path with a NUL character or with
// ill-formed UTF-8 (which would otherwise name another file), or when the current folder is
// unknown.
bool ToLongWindowsPath(const std::string &utf8, std::wstring *path);

#endif // BASE_LONG_PATH_H_
