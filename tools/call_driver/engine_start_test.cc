// The shipped plugins in the Pepper host with a valid data folder: the engine starts with every
// component, and the threads its start-up makes are running under their names.
#include <gtest/gtest.h>

#include <dirent.h>
#include <poll.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testing/temp_folder.h"
#include "testing/wait_until.h"
#include "tools/call_driver/host_process.h"

namespace {

std::string ReadFile(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The names of the process's threads, without the mark the engine's threads carry first.
std::set<std::string> ThreadNames(pid_t pid) {
  std::set<std::string> names;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task/";
  DIR *listing = opendir(tasks.c_str());
  if (!listing)
    return names;
  while (const dirent *entry = readdir(listing)) {
    if (entry->d_name[0] == '.')
      continue;
    std::string name = ReadFile(tasks + entry->d_name + "/comm");
    if (!name.empty() && name.back() == '\n')
      name.pop_back();
    if (!name.empty() && name[0] == '#')
      name.erase(0, 1);
    names.insert(name);
  }
  closedir(listing);
  return names;
}

TEST(EngineStartTest, EngineStartsInTheHostWithItsThreads) {
  for (const char *plugin : {TELVO_GL_PATH, TELVO_SOFT_PATH}) {
    SCOPED_TRACE(plugin);
    talk_base::TempFolder folder;
    const std::string log = folder.path() + "host.log";
    call_driver::HostProcess host;
    ASSERT_TRUE(host.Start(PEPPER_HOST_PATH, plugin, "", log));
    ASSERT_TRUE(host.Send("!new"));
    ASSERT_TRUE(host.Send(R"({"instance_type":"main","voip_path":")" + folder.path() + "data\"}"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string text;
    std::vector<std::string> messages;
    while (std::chrono::steady_clock::now() < deadline && host.messages_fd() >= 0) {
      text = ReadFile(log);
      if (text.find("successfully initialized Voip2 instance") != std::string::npos ||
          text.find("Failed to initialize voip") != std::string::npos)
        break;
      pollfd readable = {host.messages_fd(), POLLIN, 0};
      if (poll(&readable, 1, 50) > 0)
        host.ReadLines(&messages);
    }
    EXPECT_EQ(std::string::npos, text.find("Failed to initialize voip")) << text.substr(0, 4000);
    ASSERT_NE(std::string::npos, text.find("successfully initialized Voip2 instance"))
        << text.substr(0, 4000);
    // Each thread names itself once it first runs, which on a loaded machine can come after the
    // engine said it started.
    const std::vector<std::string> expected = {"voip.s", "voip.w", "voip.net", "network",
                                               "callstat"};
    std::set<std::string> names;
    talk_base::WaitUntil([&] {
      names = ThreadNames(host.pid());
      for (const std::string &name : expected)
        if (names.count(name) != 1)
          return false;
      return true;
    });
    for (const std::string &name : expected)
      EXPECT_EQ(1u, names.count(name)) << name;
    host.CloseInput();
    while (host.messages_fd() >= 0)
      host.ReadLines(&messages);
    EXPECT_EQ(0, host.Wait()) << ReadFile(log).substr(0, 4000);
  }
}

} // namespace
