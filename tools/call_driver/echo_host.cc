// A stand-in host for the driver's tests: reads script lines from standard input and writes each
// back to its page as an "echo" message, except that "emit LINE" writes LINE itself as the page
// line, "env NAME" answers an "env" message with the variable's value, "pid" a "pid" message with
// the host's process id, "hold" stops reading and waits for a signal to end it, "thread" starts
// a thread (answered with a "thread" message once it runs) that "end thread" ends, and "fail
// STATUS LINES TEXT" writes LINES numbered lines and then TEXT to its log (standard output) and
// ends with STATUS. Takes the host's arguments; only --messages FILE is used.
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "tools/call_driver/stand_in_page.h"

int main(int argc, char **argv) {
  FILE *page = OpenPageMessages(argc, argv);
  if (!page)
    return 2;
  std::thread worker;
  std::promise<void> end_worker;
  const auto end_thread = [&] {
    if (!worker.joinable())
      return;
    end_worker.set_value();
    worker.join();
    end_worker = std::promise<void>();
  };
  for (std::string line; std::getline(std::cin, line);) {
    const std::string emit = "emit ";
    const std::string env = "env ";
    nlohmann::json payload = {{"command", "echo"}, {"line", line}};
    if (line.rfind("fail ", 0) == 0) {
      std::istringstream words(line.substr(5));
      int status = 1;
      int lines = 0;
      std::string text;
      words >> status >> lines >> std::ws;
      std::getline(words, text);
      for (int n = 1; n <= lines; ++n)
        std::printf("log line %d\n", n);
      std::printf("%s\n", text.c_str());
      return status;
    }
    if (line == "hold") {
      for (;;)
        pause();
    }
    if (line == "thread" && !worker.joinable()) {
      std::promise<void> started;
      worker = std::thread([&started, end = end_worker.get_future()] {
        started.set_value();
        end.wait();
      });
      started.get_future().wait();
      payload = {{"command", "thread"}};
    } else if (line == "end thread") {
      end_thread();
    } else if (line == "pid") {
      payload = {{"command", "pid"}, {"value", static_cast<int>(getpid())}};
    } else if (line.compare(0, env.size(), env) == 0) {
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
  end_thread();
  return 0;
}
