// A stand-in host for the driver's tests: reads script lines from standard input and writes each
// back to its page as an "echo" message, except that "emit LINE" writes LINE itself as the page
// line and "env NAME" answers an "env" message with the variable's value. Takes the host's
// arguments; only --messages FILE is used.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "tools/call_driver/stand_in_page.h"

int main(int argc, char **argv) {
  FILE *page = OpenPageMessages(argc, argv);
  if (!page)
    return 2;
  for (std::string line; std::getline(std::cin, line);) {
    const std::string emit = "emit ";
    const std::string env = "env ";
    nlohmann::json payload = {{"command", "echo"}, {"line", line}};
    if (line.compare(0, env.size(), env) == 0) {
      const char *value = std::getenv(line.substr(env.size()).c_str());
      payload = {{"command", "env"}, {"value", value ? value : ""}};
    }
    const nlohmann::json echo = {{"instance", 1}, {"kind", 0}, {"seq", 0}, {"payload", payload}};
    const std::string out =
        line.compare(0, emit.size(), emit) == 0
            ? line.substr(emit.size())
            : echo.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fprintf(page, "%s\n", out.c_str());
    std::fflush(page);
  }
  return 0;
}
