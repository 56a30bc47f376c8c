#include "testing/tshark.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "testing/temp_folder.h"

namespace talk_base {

std::string TsharkMissing() {
  if (std::system("command -v tshark >/dev/null 2>&1") == 0)
    return std::string();
  return "tshark is not installed (Debian package tshark)";
}

bool TsharkFields(const std::string &path, const std::string &fields, std::string *output,
                  std::string *error, const std::string &options) {
  TempFolder folder;
  std::string command = "tshark -r '" + path + "' " + options + " -T fields -E separator=,";
  size_t start = 0;
  while (start < fields.size()) {
    size_t end = fields.find(' ', start);
    if (end == std::string::npos)
      end = fields.size();
    command += " -e " + fields.substr(start, end - start);
    start = end + 1;
  }
  command += " 2>'" + folder.path() + "tshark.err'";
  output->clear();
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe)
    return false;
  char buffer[512];
  while (fgets(buffer, sizeof(buffer), pipe))
    *output += buffer;
  const bool ok = pclose(pipe) == 0;
  *error = folder.ReadFile("tshark.err");
  return ok;
}

std::vector<std::string> TsharkSplit(const std::string &text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream stream(text);
  while (std::getline(stream, part, separator))
    parts.push_back(part);
  if (!text.empty() && text.back() == separator)
    parts.push_back(std::string());
  return parts;
}

} // namespace talk_base
