// The driver with its hosts as separate processes: scripts played with waits the driver keeps,
// signalling carried between the hosts (held until the peer's host has its account), every page
// line shown with its host's number. The signalling runs through a stand-in host that echoes
// what it gets; the real host with the plugin shows the plumbing around it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "testing/temp_folder.h"
#include "testing/wait_until.h"
#include "tools/call_driver/driver_run_fixture.h"

namespace {

using nlohmann::json;

using call_driver::DriverRun;

DriverRun RunDriver(const talk_base::TempFolder &folder, const std::string &host,
                    const std::vector<std::string> &scripts) {
  return call_driver::RunDriver(folder, CALL_DRIVER_PATH, host, TELVO_GL_PATH, scripts);
}

std::string Envelope(int kind, int seq, const json &payload) {
  return json::array({kind, seq, payload.dump()}).dump();
}
std::string Account(const std::string &id) {
  return Envelope(0, 1, {{"command", "voip_setAccount"}, {"id", id}});
}
const char *kMain = R"({"instance_type":"main","voip_path":"$DATA"})";

// What the engine of the host would post for the peer the body names: "from" is its own account.
std::string Emit(const std::string &own, const json &body) {
  const json payload = {{"command", "voip_data"},
                        {"from", own},
                        {"data", body.dump()},
                        {"msg_idx", 0},
                        {"voipOutgoingMsg", 30}};
  return "emit " + json({{"instance", 1}, {"kind", 0}, {"seq", 9}, {"payload", payload}}).dump();
}

// The call message that reached the host's main instance, as its bridge got it.
json Received(const json &payload) {
  std::istringstream words(payload.value("line", ""));
  std::string to;
  size_t instance = 0;
  std::string envelope;
  words >> to >> instance >> std::ws;
  std::getline(words, envelope);
  const json command = json::parse(json::parse(envelope)[2].get<std::string>());
  return {{"instance", instance},
          {"command", command["command"]},
          {"body", json::parse(command["data"].get<std::string>())}};
}

TEST(CallDriverTest, SignallingCrossesBetweenTheHostsWhileTheirScriptsWait) {
  talk_base::TempFolder folder;
  const json invite = {
      {"type", "invite"}, {"user_id", "bob"}, {"sessionGuid", "0a"}, {"video", true}};
  const json accept = {
      {"type", "accept"}, {"user_id", "alice"}, {"sessionGuid", "0a"}, {"video", true}};
  const DriverRun run = RunDriver(folder, ECHO_HOST_PATH,
                                  {std::string(kMain) + "\n" + Account("alice") + "\n" +
                                       Emit("alice", invite) + "\n!wait accept 5000\n",
                                   std::string(kMain) + "\n" + Account("bob") +
                                       "\n!wait invite 5000\n" + Emit("bob", accept) + "\n"});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("2 signalling messages delivered, 0 dropped, 0 never"))
      << run.err;
  json invite_from_alice = invite;
  invite_from_alice["user_id"] = "alice";
  json accept_from_bob = accept;
  accept_from_bob["user_id"] = "bob";
  // Each page got its own two lines, the signalling it sent and, in between or after it, what
  // the other side sent.
  const std::vector<json> bob = run.PayloadsOf(2);
  ASSERT_EQ(4u, bob.size()) << run.err;
  EXPECT_EQ(json({{"instance", 1}, {"command", "voip_data"}, {"body", invite_from_alice}}),
            Received(bob[2]));
  EXPECT_EQ("bob", bob[3].value("from", ""));
  const std::vector<json> alice = run.PayloadsOf(1);
  ASSERT_EQ(4u, alice.size()) << run.err;
  EXPECT_EQ("alice", alice[2].value("from", ""));
  EXPECT_EQ(json({{"instance", 1}, {"command", "voip_data"}, {"body", accept_from_bob}}),
            Received(alice[3]));
  // "$DATA" is each host's own folder.
  EXPECT_NE(std::string::npos, alice[0].value("line", "").find(run.work + "host1/data"))
      << alice[0];
}

TEST(CallDriverTest, WaitThatTimesOutEndsOnlyItsOwnScript) {
  talk_base::TempFolder folder;
  const DriverRun run = RunDriver(
      folder, ECHO_HOST_PATH,
      {"first\n!wait never 200\nafter the wait\n", "one\n!wait one\ntwo\n!wait two\nthree\n"});
  EXPECT_EQ(1, run.status);
  EXPECT_NE(std::string::npos, run.err.find("host 1: wait for 'never' timed out")) << run.err;
  std::vector<std::string> lines[2];
  for (int host : {1, 2}) {
    for (const json &payload : run.PayloadsOf(host))
      lines[host - 1].push_back(payload.value("line", ""));
  }
  EXPECT_EQ(std::vector<std::string>({"first"}), lines[0]);
  EXPECT_EQ(std::vector<std::string>({"one", "two", "three"}), lines[1]);
}

TEST(CallDriverTest, StopTextEndsTheScriptWithoutWaitingOut) {
  talk_base::TempFolder folder;
  // "early" came before the stop text was set and does not count; "end" ends the long wait.
  const DriverRun run = RunDriver(
      folder, ECHO_HOST_PATH,
      {"early\n!wait early\n!stop_on end\n!stop_on early\nend\n!wait never 20000\nlast\n"});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("host 1: script ends on 'end'")) << run.err;
  std::vector<std::string> lines;
  for (const json &payload : run.PayloadsOf(1))
    lines.push_back(payload.value("line", ""));
  EXPECT_EQ(std::vector<std::string>({"early", "end"}), lines);
}

// A census after the first waits until the threads the host started since that one have ended:
// one that ends at once is not counted, one that stays is, when the wait runs out.
TEST(CallDriverTest, CensusCountsTheThreadsStartedSinceTheFirstOnceTheyEnded) {
  const struct {
    const char *name;
    const char *after_start;
    int more_threads;
  } cases[] = {
      {"ended", "end thread\n!census\n", 0},
      {"still running", "!census 300\n", 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    talk_base::TempFolder folder;
    const DriverRun run = RunDriver(
        folder, ECHO_HOST_PATH, {std::string("!census\nthread\n!wait thread\n") + c.after_start});
    EXPECT_EQ(0, run.status) << run.err;
    std::vector<int> threads;
    for (const json &line : run.lines) {
      if (line.contains("census"))
        threads.push_back(line["census"].value("threads", -1));
    }
    ASSERT_EQ(2u, threads.size()) << run.err;
    EXPECT_GE(threads[0], 1);
    EXPECT_EQ(threads[0] + c.more_threads, threads[1]);
    EXPECT_EQ(c.more_threads != 0, run.err.find("still run") != std::string::npos) << run.err;
  }
}

TEST(CallDriverTest, ScriptTopSetsTheHostsProgramAndEnvironmentAndPauseLetsTheCallGoOn) {
  talk_base::TempFolder folder;
  // The sides run only if their own host program is taken.
  const std::string own_host = std::string("!host ") + ECHO_HOST_PATH + "\n";
  const DriverRun run = RunDriver(folder, "/nonexistent/host",
                                  {"# a comment first\n" + own_host +
                                       "!env CALL_DRIVER_PROBE=$DATA/speaker.wav\nenv "
                                       "CALL_DRIVER_PROBE\n!pause 50\nafter\n!env LATE=1\n",
                                   own_host + "env CALL_DRIVER_PROBE\n"});
  EXPECT_EQ(0, run.status) << run.err;
  const std::vector<json> first = run.PayloadsOf(1);
  ASSERT_EQ(3u, first.size()) << run.err;
  EXPECT_EQ(run.work + "host1/data/speaker.wav", first[0].value("value", ""));
  EXPECT_EQ("after", first[1].value("line", ""));
  // Below the top it is a plain line for the host.
  EXPECT_EQ("!env LATE=1", first[2].value("line", ""));
  // The other host keeps the driver's environment.
  const std::vector<json> second = run.PayloadsOf(2);
  ASSERT_FALSE(second.empty()) << run.err;
  EXPECT_EQ("", second[0].value("value", "x"));
}

TEST(CallDriverTest, PluginRunsInTwoHostsSideBySide) {
  talk_base::TempFolder folder;
  auto script = [](const std::string &account) {
    return std::string(kMain) + "\n" + Account(account) + "\n" +
           Envelope(1, 2, {{"command", "reply_something"}}) + "\n!wait reply\n" +
           Envelope(0, 3, {{"command", "voip_mainWindowAdd"}}) + "\n!wait voip_viewAdded\n";
  };
  const DriverRun run = RunDriver(folder, PEPPER_HOST_PATH, {script("alice"), script("bob")});
  ASSERT_EQ(0, run.status) << run.err;
  for (int host : {1, 2}) {
    // The engine's device events may come in between; the page's own lines keep their order.
    std::vector<json> payloads;
    for (const json &payload : run.PayloadsOf(host)) {
      if (payload.value("command", "").rfind("device_", 0) != 0 &&
          payload.value("command", "").rfind("audio_device_", 0) != 0)
        payloads.push_back(payload);
    }
    ASSERT_EQ(3u, payloads.size()) << host << "\n" << run.err;
    EXPECT_EQ("this is reply from nacl", payloads[0].value("text", "")) << host;
    EXPECT_EQ("voip_viewAdded", payloads[1].value("command", "")) << host;
    // The script's end destroys the instance with its view added.
    EXPECT_EQ("voip_viewRemoved", payloads[2].value("command", "")) << host;
    const std::string log = folder.ReadFile("work/host" + std::to_string(host) + "/plugin.log");
    EXPECT_NE(std::string::npos, log.find("VoipWrapper init")) << log;
    EXPECT_NE(std::string::npos, log.find("0 vars and 1 resources left")) << log;
  }
}

TEST(CallDriverTest, FailedHostShowsTheEndOfItsLogAndNoEmptyFolderStays) {
  talk_base::TempFolder folder;
  // Host 1 fails the way a host that cannot load its plugin does; host 2 ends well.
  const DriverRun run = call_driver::RunDriver(
      folder, CALL_DRIVER_PATH, ECHO_HOST_PATH, TELVO_GL_PATH,
      {"fail 2 15 cannot open shared object file: No such file or directory\n", "one\n"},
      "--no-frames");
  EXPECT_EQ(1, run.status);
  const std::string log = run.work + "host1/plugin.log";
  EXPECT_NE(std::string::npos, run.err.find("host 1 ended with 2; the end of its log (" + log))
      << run.err;
  EXPECT_NE(std::string::npos,
            run.err.find("  cannot open shared object file: No such file or directory"))
      << run.err;
  // The last ten lines of the log: the message and the nine lines before it.
  EXPECT_NE(std::string::npos, run.err.find("  log line 7\n")) << run.err;
  EXPECT_EQ(std::string::npos, run.err.find("  log line 6\n")) << run.err;
  EXPECT_EQ(std::string::npos, run.err.find("host 2 ended")) << run.err;
  // Without frames or data, each host's folder keeps only its log.
  for (const std::string host : {"host1/", "host2/"}) {
    EXPECT_TRUE(std::filesystem::exists(run.work + host + "plugin.log")) << host;
    EXPECT_FALSE(std::filesystem::exists(run.work + host + "frames")) << host;
    EXPECT_FALSE(std::filesystem::exists(run.work + host + "data")) << host;
  }
}

TEST(CallDriverTest, HelpExplainsEveryOptionAndIsNoError) {
  talk_base::TempFolder folder;
  const std::string out = folder.path() + "help.txt";
  const int status = std::system((std::string(CALL_DRIVER_PATH) + " --help >" + out).c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  const std::string help = folder.ReadFile("help.txt");
  for (const char *option :
       {"--ice-servers FILE", "--relay-only", "--no-frames", "--zrtp-hashes HASHES",
        "--stat-service", "--help", "!env", "!host", "!wait", "!pause", "!stop_on", "!census",
        "HOST PLUGIN WORK_DIR SCRIPT"})
    EXPECT_NE(std::string::npos, help.find(option)) << option << "\n" << help;
}

// An interrupt ends the driver at once: it ends hosts that would not end by themselves and
// exits with 130, as a shell shows a program that SIGINT ended.
TEST(CallDriverTest, InterruptEndsTheHostsAndTheDriverAtOnce) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    talk_base::TempFolder folder;
    ASSERT_TRUE(folder.WriteFile("script1.txt", "pid\nhold\n"));
    ASSERT_TRUE(folder.WriteFile("script2.txt", "pid\n!pause 600000\n"));
    const std::string work = folder.path() + "work";
    const std::string script1 = folder.path() + "script1.txt";
    const std::string script2 = folder.path() + "script2.txt";
    const std::string out = folder.path() + "out.txt";
    std::vector<std::string> args = {CALL_DRIVER_PATH, ECHO_HOST_PATH, TELVO_GL_PATH, work,
                                     script1,          script2};
    std::vector<char *> argv;
    for (std::string &arg : args)
      argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t driver = -1;
    ASSERT_EQ(0, posix_spawn(&driver, CALL_DRIVER_PATH, &actions, nullptr, argv.data(), environ));
    posix_spawn_file_actions_destroy(&actions);

    std::vector<pid_t> hosts;
    ASSERT_TRUE(talk_base::WaitUntil([&] {
      hosts.clear();
      std::istringstream lines(folder.ReadFile("out.txt"));
      for (std::string line; std::getline(lines, line);) {
        const json parsed = json::parse(line, nullptr, false);
        if (parsed.is_object() && parsed["payload"].value("command", "") == "pid")
          hosts.push_back(parsed["payload"].value("value", 0));
      }
      return hosts.size() == 2;
    }));
    kill(driver, signal);
    int status = 0;
    const bool ended =
        talk_base::WaitUntil([&] { return waitpid(driver, &status, WNOHANG) == driver; });
    if (!ended) {
      kill(driver, SIGKILL);
      waitpid(driver, &status, 0);
    }
    ASSERT_TRUE(ended);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(130, WEXITSTATUS(status));
    for (const pid_t host : hosts) {
      errno = 0;
      EXPECT_EQ(-1, kill(host, 0)) << "host " << host << " still runs";
      EXPECT_EQ(ESRCH, errno);
    }
  }
}

} // namespace
