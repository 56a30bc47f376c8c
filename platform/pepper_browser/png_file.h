// RGBA pictures as PNG files (libpng). Any thread.
#ifndef PLATFORM_PEPPER_BROWSER_PNG_FILE_H_
#define PLATFORM_PEPPER_BROWSER_PNG_FILE_H_

#include <cstdint>
#include <string>
#include <vector>

namespace pepper_browser {

// rgba holds width * height * 4 bytes, top row first; false when the file cannot be written.
bool WritePng(const std::string &path, int width, int height, const std::vector<uint8_t> &rgba);

// Reads a PNG file as RGBA, top row first; false when it cannot be read.
bool ReadPng(const std::string &path, int *width, int *height, std::vector<uint8_t> *rgba);

} // namespace pepper_browser

#endif // PLATFORM_PEPPER_BROWSER_PNG_FILE_H_
