// The built plugin library in the real host program, driven by page scripts: loading, first
// messages, the bridge's envelope and queue, and the replies and silences of bad input. The
// engine is the real one, whose start-up fails while its media components are missing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testing/temp_folder.h"

namespace {

// The outcome of one host process, copied out of its working folder so that the checks can go on
// after the folder object is gone. RunHost fills it; a test reads status first, since the other
// fields mean little when the host did not end well.
struct HostRun {
  // Keeps -1 unless the shell that ran the host exited by itself, so a run that never got that far
  // cannot pass for a success.
  int status = -1;
  // Messages whose command contains "device_" are left out by RunHost, so the sequence numbers of
  // the kept ones may have gaps.
  std::vector<nlohmann::json> messages; // what the page received, in order
  std::string out;
  std::string err;
  std::set<std::string> entries; // what the run's working folder holds at its end

  // Gives one payload per message, in the same order, so index i here belongs to messages[i]. Use
  // it where the kind, the sequence number and the receiving instance do not matter.
  std::vector<nlohmann::json> Payloads() const {
    std::vector<nlohmann::json> payloads;
    for (const auto &message : messages)
      payloads.push_back(message.value("payload", nlohmann::json()));
    return payloads;
  }
};

// The first message that makes an instance the main one. Its DATA is turned into a real path only
// by RunHost, so the text has to reach the host through that function.
const char *kMain = R"({"instance_type":"main","voip_path":"DATA"})";

// Runs the host with the script (DATA stands for a data folder of the run).
HostRun RunHost(const std::string &script, const std::string &options = "",
                const std::string &plugin = TELVO_GL_PATH) {
  // Lives until RunHost returns, so whatever a test needs from the folder must be read into run
  // before then.
  talk_base::TempFolder folder;
  std::string text = script;
  // Replaces each DATA, also inside a longer path: "DATA/x" becomes the folder's "data/x". The
  // search restarts at the beginning after a replacement and ends because the inserted "data" is
  // in lower case; this relies on the folder's own path not containing DATA.
  for (size_t at; (at = text.find("DATA")) != std::string::npos;)
    text.replace(at, 4, folder.path() + "data");
  // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so cannot be
  // used in a function that returns a HostRun.
  EXPECT_TRUE(folder.WriteFile("script.txt", text));
  // The host runs in the folder, so that anything made outside the data folder shows there.
  const std::string command = "cd " + folder.path() + " && " + std::string(PEPPER_HOST_PATH) + " " +
                              options + " --messages " + folder.path() + "messages.txt " + plugin +
                              " " + folder.path() + "script.txt >" + folder.path() + "out.txt 2>" +
                              folder.path() + "err.txt";
  // Starts with status -1 and empty collections; the steps below fill it from the exit status, the
  // two logs, the folder listing and the message file.
  HostRun run;
  // Blocks until the host has ended, so the output files are complete when they are read below.
  // The command passes through a shell, which is why options holding a semicolon, such as
  // interface names, must come already quoted from the caller.
  const int status = std::system(command.c_str());
  // WEXITSTATUS means something only after a normal exit. When the shell reports a host that died
  // by a signal, it does so as a nonzero exit code, so a crash fails the tests' comparison with 0
  // as well.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = folder.ReadFile("out.txt");
  run.err = folder.ReadFile("err.txt");
  if (DIR *listing = opendir(folder.path().c_str())) {
    while (const dirent *entry = readdir(listing)) {
      // Skips "." and "..", which readdir also lists, and with them other names that begin with a
      // dot.
      if (entry->d_name[0] != '.')
        run.entries.insert(entry->d_name);
    }
    closedir(listing);
  }
  // The host writes one JSON document per line, in the order the page got them, so reading by
  // lines keeps that order.
  std::istringstream lines(folder.ReadFile("messages.txt"));
  for (std::string line; std::getline(lines, line);) {
    // A line that is not JSON throws, which gtest reports as a failure of the running test. The
    // message is not const: reading message["payload"] below adds a null payload when there is
    // none, so later lookups find the key.
    nlohmann::json message = nlohmann::json::parse(line);
    // The engine's device events come whenever it starts; these tests follow the page's traffic.
    const nlohmann::json command = message["payload"].is_object()
                                       ? message["payload"].value("command", nlohmann::json())
                                       : nlohmann::json();
    // The command must be a string before get<std::string>() is used, as a wrong type would throw.
    // The match is on "device_" anywhere in the command, so an event with that in its name cannot
    // be tested through HostRun's messages.
    if (command.is_string() && command.get<std::string>().find("device_") != std::string::npos)
      continue;
    run.messages.push_back(std::move(message));
  }
  return run;
}

// Builds the page's message form: an array of kind, sequence number and the payload as JSON text
// inside a string, hence the two dumps. Envelope(1, 41, {{"command", "reply_something"}}) gives
// [1,41,"{\"command\":\"reply_something\"}"]. Kind 1 is a call, answered by a kind 2 message with
// the same number; kind 0 gets no answer. No newline is added, so callers end the script line
// themselves.
std::string Envelope(int kind, int seq, const nlohmann::json &payload) {
  return nlohmann::json::array({kind, seq, payload.dump()}).dump();
}

TEST(PluginHostTest, HelpExplainsEveryOptionAndIsNoError) {
  talk_base::TempFolder folder;
  // Runs without RunHost, as there is no plugin or script here. Only standard output is redirected
  // to the file, so help printed on standard error would not be found below.
  const int status = std::system(
      (std::string(PEPPER_HOST_PATH) + " --help >" + folder.path() + "help.txt").c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  const std::string help = folder.ReadFile("help.txt");
  // The texts are matched as they stand, so renaming an option, a script command or its argument
  // name in the help needs the same change here. The loop uses EXPECT, so one run shows everything
  // that is absent.
  for (const char *option : {"--messages FILE", "--frames DIR", "--without INTERFACE", "--no-core",
                             "--no-3d", "--help", "!new", "!use", "!to", "!view", "!value", "!wait",
                             "!lose", "!destroy", "PLUGIN [SCRIPT|-]"})
    EXPECT_NE(std::string::npos, help.find(option)) << option << "\n" << help;
}

TEST(PluginHostTest, InitializationFailsWithoutTheCoreInterface) {
  const HostRun run = RunHost(kMain, "--no-core");
  // The host reports the failed load with an exit status of its own, 3, and still gets as far as
  // asking the plugin for an interface, which the last check sees answered with null.
  EXPECT_EQ(3, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.out.find("PPP_InitializeModule returned -2"));
  EXPECT_NE(std::string::npos, run.out.find("PPP_GetInterface after the failure: null"));
}

// The script has no "!new": its first line goes to an instance the host has already made, number
// 1. Scripts that do begin with "!new" get number 1 from that line instead.
TEST(PluginHostTest, MainInstanceAnswersCallsWithTheCallsSequenceNumber) {
  const HostRun run =
      RunHost(std::string(kMain) + "\n" + Envelope(1, 41, {{"command", "reply_something"}}) + "\n" +
              Envelope(1, 42, {{"command", "voip_isGLAvailable"}}) + "\n");
  ASSERT_EQ(0, run.status) << run.err;
  // ASSERT, because the checks below index the messages. The count also shows that two calls bring
  // exactly two messages once device events are left out.
  ASSERT_EQ(2u, run.messages.size());
  EXPECT_EQ(2, run.messages[0]["kind"]);
  EXPECT_EQ(41, run.messages[0]["seq"]);
  EXPECT_EQ("this is reply from nacl", run.messages[0]["payload"]["text"]);
  EXPECT_EQ(42, run.messages[1]["seq"]);
  EXPECT_EQ(nlohmann::json({{"available", true}}), run.messages[1]["payload"]);
  // The engine starts with every component for a valid data folder.
  EXPECT_EQ(std::string::npos, run.err.find("Failed to initialize voip")) << run.err;
  // The script destroys nothing itself, so "voip destroyed" in the log shows that the engine is
  // taken down when the script ends.
  EXPECT_NE(std::string::npos, run.out.find("successfully initialized Voip2 instance")) << run.out;
  EXPECT_NE(std::string::npos, run.out.find("voip destroyed"));
}

TEST(PluginHostTest, SecondaryInstanceIgnoresLaterMessages) {
  // The same call, with the same number 7, is sent three times: to the secondary instance 1, to
  // instance 2 before it has a role, and to instance 2 as the main one. Two answers are expected,
  // so silence from instance 1 is visible only through the instance numbers checked below.
  const std::string call = Envelope(1, 7, {{"command", "reply_something"}});
  // "Main" is no role: the second instance has none yet when the call comes, and answers it
  // that there is no engine; the role comes with the next first message.
  const HostRun run =
      RunHost(std::string("{\"instance_type\":\"secondary\"}\n") + call + "\n" +
              "!new\n{\"instance_type\":\"Main\"}\n" + call + "\n" + kMain + "\n" + call + "\n");
  ASSERT_EQ(0, run.status) << run.err;
  ASSERT_EQ(2u, run.messages.size());
  for (const auto &message : run.messages) {
    EXPECT_EQ(2, message["instance"]);
    EXPECT_EQ(7, message["seq"]);
  }
  EXPECT_EQ(nlohmann::json({{"error", "no engine"}}), run.messages[0]["payload"]);
  EXPECT_EQ("this is reply from nacl", run.messages[1]["payload"]["text"]);
  // Only the main instance's bridge echoes what it got.
  size_t echoes = 0;
  // The step of one past a match makes the next search go on behind it; without it the same place
  // would be found forever. Three calls were sent, and one echo is expected.
  for (size_t at = 0; (at = run.out.find("reply_something", at)) != std::string::npos; ++at)
    ++echoes;
  EXPECT_EQ(1u, echoes) << run.out;
}

// The replies (kind 2) the page got: which instance, to which call, with what.
struct Reply {
  // The host's number for the instance, counted from 1 in the order of creation; numbers of
  // destroyed instances are not used again within a run.
  int instance;
  int seq;
  // Compared as a whole, so an additional key in an answer fails the test as much as a wrong value
  // does.
  nlohmann::json payload;
  // Lets EXPECT_EQ compare whole vectors of replies, order included.
  bool operator==(const Reply &other) const {
    return instance == other.instance && seq == other.seq && payload == other.payload;
  }
};

// gtest finds this operator through the namespace of Reply and uses it to print both lists when
// they differ; without it a failure would show raw bytes.
std::ostream &operator<<(std::ostream &out, const Reply &reply) {
  return out << "{instance " << reply.instance << ", seq " << reply.seq << ", "
             << reply.payload.dump() << "}";
}

// Picks the answers out of a run and drops events and the plugin's own calls, so a test can
// compare replies without listing the events that came between them. A message without a kind
// counts as -1 and is skipped.
std::vector<Reply> RepliesOf(const HostRun &run) {
  std::vector<Reply> replies;
  for (const auto &message : run.messages) {
    if (message.value("kind", -1) == 2)
      replies.push_back({message["instance"], message["seq"], message["payload"]});
  }
  return replies;
}

// Unlike Envelope this ends with a newline, so calls can be strung together, and a prefix such as
// "!to 1 " put before one applies to that line alone.
std::string Call(int seq, const char *command) {
  return Envelope(1, seq, {{"command", command}}) + "\n";
}

// Main instances of one page created and destroyed in any order: each call is answered once, to
// the instance that made it, never to one created later; the engine lives as long as the main
// instance the bridge serves (the latest), and an earlier one's going changes nothing for it.
TEST(PluginHostTest, EachInstanceGetsTheRepliesToItsOwnCalls) {
  const nlohmann::json unmuted = {{"muted", false}};
  const nlohmann::json no_engine = {{"error", "no engine"}};
  const std::string main = std::string(kMain) + "\n";
  const std::string secondary = "{\"instance_type\":\"secondary\"}\n";
  // Leaves instances 1 and 2 both as main ones, with 2 the current one: a "!destroy" straight
  // after it takes away 2, and reaching 1 needs "!use 1" or "!to 1".
  const std::string two_mains = "!new\n" + main + "!new\n" + main;
  struct Case {
    const char *name;
    std::string script;
    std::vector<Reply> replies;
  };
  // In "the later goes, then a third comes", destroying 2 ends the engine, so call 11 from
  // instance 1 is answered with no engine. Instance 3 then becomes main and brings a new engine;
  // call 12, again from 1, is now served by it, yet the answer goes to 1 and not to 3. In the last
  // case the add succeeds because secondary instance 2 is still there after 1 has gone.
  const Case cases[] = {
      {"calls on both",
       two_mains + "!to 1 " + Call(11, "voip_isMicMuted") + "!to 2 " + Call(21, "voip_isMicMuted"),
       {{1, 11, unmuted}, {2, 21, unmuted}}},
      {"the earlier one goes",
       two_mains + "!use 1\n!destroy\n!use 2\n" + Call(21, "voip_isMicMuted"),
       {{2, 21, unmuted}}},
      {"the later one goes",
       two_mains + "!destroy\n!use 1\n" + Call(11, "voip_isMicMuted"),
       {{1, 11, no_engine}}},
      {"both go, then a third comes",
       two_mains + "!use 1\n!destroy\n!use 2\n" + Call(21, "voip_isMicMuted") + "!destroy\n!new\n" +
           main + Call(31, "voip_isMicMuted"),
       {{2, 21, unmuted}, {3, 31, unmuted}}},
      {"the later goes, then a third comes",
       two_mains + "!destroy\n!use 1\n" + Call(11, "voip_isMicMuted") + "!new\n" + main + "!to 1 " +
           Call(12, "voip_isMicMuted") + "!use 3\n" + Call(31, "voip_isMicMuted"),
       {{1, 11, no_engine}, {1, 12, unmuted}, {3, 31, unmuted}}},
      {"the earlier of two secondary instances goes",
       "!new\n" + secondary + "!new\n" + secondary + "!use 1\n!destroy\n!new\n" + main +
           Call(31, "voip_secondaryWindowAdd"),
       {{3, 31, nlohmann::json::object()}}},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    // A new host process per case, so the instance numbers start at 1 again each time.
    const HostRun run = RunHost(test.script);
    ASSERT_EQ(0, run.status) << run.err;
    // Compares replies and not all messages, because adding the secondary view also sends the page
    // an event that is not the subject here.
    EXPECT_EQ(test.replies, RepliesOf(run));
  }
}

// The views an engine has go with it when the main instance it serves goes: the next engine adds
// them again and counts only its own, in both builds.
TEST(PluginHostTest, ViewsGoWithTheirEngine) {
  const std::string main = std::string(kMain) + "\n";
  const std::string secondary = "{\"instance_type\":\"secondary\"}\n";
  // The event for an added view. Type 1 comes from the main window commands and type 2 from the
  // secondary ones; views is the number left after the change, so a first add gives 1.
  auto added = [](int type, int views) {
    return nlohmann::json({{"command", "voip_viewAdded"}, {"type", type}, {"views", views}});
  };
  auto removed = [](int type, int views) {
    return nlohmann::json({{"command", "voip_viewRemoved"}, {"type", type}, {"views", views}});
  };
  struct Case {
    const char *name;
    std::string script;
    std::vector<nlohmann::json> view_events; // in the order the page got them
  };
  // In the second case instance 1 adds a view, giving views 1, and instance 2 then becomes the
  // main one. Destroying 2 ends the engine and brings the removal with views 0. Instance 3 starts
  // a new engine whose first add counts 1 again, not 2, and destroying instance 1 afterwards sends
  // nothing more.
  const Case cases[] = {
      {"a secondary view, added again under the next engine",
       "!new\n" + secondary + "!new\n" + main + Call(21, "voip_secondaryWindowAdd") +
           "!destroy\n!new\n" + main + Call(31, "voip_secondaryWindowAdd"),
       {added(2, 1), removed(2, 0), added(2, 1)}},
      // The script's end removes the last view with its instance.
      {"an earlier main instance's view, not counted by the next engine",
       "!new\n" + main + Call(11, "voip_mainWindowAdd") + "!new\n" + main + "!destroy\n!new\n" +
           main + Call(31, "voip_mainWindowAdd") + "!use 1\n!destroy\n",
       {added(1, 1), removed(1, 0), added(1, 1), removed(1, 0)}},
  };
  // Both builds must give the same events, so the expected lists are shared and the plugin's path
  // goes into the trace to tell the runs apart.
  for (const char *plugin : {TELVO_GL_PATH, TELVO_SOFT_PATH}) {
    for (const Case &test : cases) {
      SCOPED_TRACE(std::string(test.name) + ", " + plugin);
      const HostRun run = RunHost(test.script, "", plugin);
      ASSERT_EQ(0, run.status) << run.err;
      std::vector<nlohmann::json> view_events;
      for (const nlohmann::json &payload : run.Payloads()) {
        // value() throws on anything but an object, so other payloads are given an empty command
        // and fall through the filter below.
        const std::string command = payload.is_object() ? payload.value("command", "") : "";
        if (command == "voip_viewAdded" || command == "voip_viewRemoved")
          view_events.push_back(payload);
      }
      // Order matters: a removal that came after the next engine's addition would fail here
      // although the same events were sent.
      EXPECT_EQ(test.view_events, view_events);
    }
  }
}

// A call that comes while the instance has no role yet (its first message was refused) is
// answered that there is no engine; the log says so once, however many come.
TEST(PluginHostTest, CallsBeforeTheRoleAreAnsweredThatThereIsNoEngine) {
  // Calls 5 and 6 come before a role and are answered with the error. Message 7 is of kind 0, so
  // it gets no answer even though it too comes early. After kMain has given the role, call 8 is
  // answered by a real engine.
  const HostRun run =
      RunHost("!new\n{\"instance_type\":\"Main\"}\n" + Call(5, "reply_something") +
              Call(6, "voip_isMicMuted") + Envelope(0, 7, {{"command", "voip_callStop"}}) + "\n" +
              kMain + "\n" + Call(8, "voip_isMicMuted"));
  ASSERT_EQ(0, run.status) << run.err;
  const nlohmann::json no_engine = {{"error", "no engine"}};
  const std::vector<Reply> expected = {
      {1, 5, no_engine}, {1, 6, no_engine}, {1, 8, {{"muted", false}}}};
  EXPECT_EQ(expected, RepliesOf(run));
  size_t logged = 0;
  // Three messages arrive before the role, 5, 6 and 7, and one line about it is expected on
  // standard error.
  for (size_t at = 0;
       (at = run.err.find("before the instance has a role", at)) != std::string::npos; ++at)
    ++logged;
  EXPECT_EQ(1u, logged) << run.err;
}

TEST(PluginHostTest, EventsWaitForTheMainInstanceAndArriveInOrder) {
  // A secondary view's resize, before any main instance, and after the main one went away.
  const HostRun run = RunHost(std::string("!new 0 0\n{\"instance_type\":\"secondary\"}\n") +
                              "!view 300 200\n!view 400 300\n!view 500 300\n" + "!new\n" + kMain +
                              "\n" + Envelope(1, 9, {{"command", "reply_something"}}) + "\n" +
                              "!destroy\n!use 1\n!view 600 300\n!new\n" + kMain + "\n");
  ASSERT_EQ(0, run.status) << run.err;
  std::vector<std::pair<int, int>> kinds_and_seqs;
  for (const auto &message : run.messages)
    kinds_and_seqs.emplace_back(message["kind"], message["seq"]);
  // Guards the indexing and the begin() + 3 below, and shows that the first of the four view
  // changes sent nothing.
  ASSERT_EQ(4u, kinds_and_seqs.size());
  // The engine's device events, left out here, take sequence numbers between the last two.
  const std::vector<std::pair<int, int>> expected = {{0, 1}, {0, 2}, {2, 9}};
  const std::vector<std::pair<int, int>> first_three(kinds_and_seqs.begin(),
                                                     kinds_and_seqs.begin() + 3);
  EXPECT_EQ(expected, first_three);
  EXPECT_EQ(0, kinds_and_seqs[3].first);
  // Device events are dropped from the list but still use up numbers, so the last event's number
  // can only be bounded from below: 1 and 2 are taken, which leaves 3 or more.
  EXPECT_GE(kinds_and_seqs[3].second, 3);
  // Skips index 2, the reply to call 9; the other three are resize events, of type 2 because the
  // secondary view was resized.
  for (size_t i : {0u, 1u, 3u})
    EXPECT_EQ(nlohmann::json({{"command", "voip_resizeDone"}, {"type", 2}}),
              run.messages[i]["payload"]);
  // The first view change made the context and sent nothing; each host message went to the
  // instance that was attached when it was posted.
  EXPECT_EQ(3, run.messages[3]["instance"]);
}

TEST(PluginHostTest, BadPageInputIsReportedAndDropped) {
  struct Case {
    std::string line;
    std::string error; // on standard error; empty: nothing there
  };
  // One MiB, used both in a valid call and as a payload that is not JSON, so that the good and the
  // failing path each meet a long text.
  const std::string huge(1 << 20, 'x');
  // The cases move inward through the message. First the envelope itself is wrong: not JSON, not
  // an array, two elements for three, or a string as its kind. Then the envelope is good and its
  // payload text is not JSON, or is JSON but a list. Next come an unknown kind, page values that
  // are not strings, and well-formed calls with an unknown or absent command.
  const Case cases[] = {
      {"not json", "json payload parser error: "},
      {R"({"kind":0})", "json payload parser error: "},
      {"[0,1]", "json payload parser error: "},
      {R"(["0",1,"{}"])", "json payload parser error: "},
      {R"([0,1,"{"])", "json data parse error: "},
      {R"([0,1,"[1,2]"])", "data is expected to be object"},
      {R"([3,1,"{}"])", "unknown payload type 3"},
      {"!value 17", "message is expected to be string"},
      {"!value true", "message is expected to be string"},
      {Envelope(1, 2, {{"command", "voip_nothing"}}), ""},
      {Envelope(1, 2, {{"command", "VOIP_CALLSTOP"}}), ""},
      {Envelope(1, 2, {{"no_command", 1}}), ""},
      {Envelope(1, 2, {{"command", "reply_something"}, {"blob", huge}}), ""},
      {"[0,1,\"" + huge + "\"]", "json data parse error: "},
  };
  for (const Case &test : cases) {
    // The main role is given first, so the line under test reaches the bridge and is not taken for
    // an instance's first message.
    const HostRun run = RunHost(std::string(kMain) + "\n" + test.line + "\n");
    // Cut to 60 characters, as two of the lines carry the one MiB text and would flood a failure
    // report.
    SCOPED_TRACE(test.line.substr(0, 60));
    ASSERT_EQ(0, run.status) << run.err;
    if (test.error.empty()) {
      EXPECT_EQ(std::string::npos, run.err.find(".cc:", run.err.find("Failed to initialize")))
          << run.err;
    } else {
      EXPECT_NE(std::string::npos, run.err.find(test.error)) << run.err;
    }
  }
}

TEST(PluginHostTest, EveryCallIsAnsweredOnce) {
  struct Case {
    nlohmann::json call;
    // Compared without regard to order but with exact counts, so a second answer to the call fails
    // as surely as none.
    std::vector<nlohmann::json> payloads; // what the page got: replies and events
    // Looked for on standard error. Empty means that the case does not check the log, not that
    // nothing may be there.
    std::string error;
  };
  // A view added by a command; the script's end removes it with its instance.
  const nlohmann::json view_added = {{"command", "voip_viewAdded"}, {"type", 1}, {"views", 1}};
  const nlohmann::json view_removed = {{"command", "voip_viewRemoved"}, {"type", 1}, {"views", 0}};
  // The answer to a call that was carried out and has no result to give: an empty object, which
  // differs from an error and from silence.
  const nlohmann::json done = nlohmann::json::object();
  auto refused = [](const char *reason) { return nlohmann::json({{"error", reason}}); };
  // The voip_ commands check the types of the arguments they read and do not convert: "true",
  // "false", 1 and null are all refused as booleans. Names without that prefix are laxer:
  // call_start takes "true" for video and goes ahead, where voip_callStart refuses it. An argument
  // a command does not use is ignored, as x is in voip_isMicMuted. Strings with a NUL are built
  // with an explicit length, 6 for "a\0.wav", because a plain literal would end at the NUL.
  const Case cases[] = {
      {{{"command", "voip_muteMic"}, {"mute", "true"}},
       {refused("mute is not a boolean")},
       "command voip_muteMic failed: mute is not a boolean"},
      {{{"command", "voip_isMicMuted"}, {"x", 1}}, {{{"muted", false}}}, ""},
      {{{"command", "voip_enumDevices"}, {"device_type", 2}},
       {refused("device_type is not a text")},
       ""},
      {{{"command", "voip_enumDevices"}, {"device_type", "speaker"}},
       {refused("device_type is not supported")},
       "device_type is not supported"},
      // Without a camera of the machine, the platform's test pattern.
      {{{"command", "voip_enumDevices"}, {"device_type", "video_capturing"}},
       {nlohmann::json::array(
           {{{"name", "Virtual Camera 0"}, {"type", "camera"}, {"uid", "virtual:pattern0"}}})},
       ""},
      {{{"command", "voip_setDevice"}, {"device_type", "speaker"}, {"uid", "5"}},
       {refused("device_type 'speaker' is not supported")},
       "device_type 'speaker' is not supported"},
      {{{"command", "voip_setDevice"}, {"device_type", "audio_playback"}, {"uid", ""}},
       {refused("uid is empty")},
       ""},
      {{{"command", "voip_getSAS"}, {"id", false}}, {refused("id is not a text")}, ""},
      {{{"command", "voip_getSAS"}, {"id", "nobody"}},
       {refused("no short authentication string for the peer")},
       ""},
      {{{"command", "voip_callStart"}, {"video", "true"}, {"id", "bob"}},
       {refused("video is not a boolean")},
       ""},
      {{{"command", "voip_callStart"}, {"id", 42}}, {refused("id is not a text")}, ""},
      {{{"command", "voip_callStart"}, {"id", ""}}, {refused("id is empty")}, ""},
      {{{"command", "voip_callDecline"}, {"busy", "yes"}, {"id", "bob"}},
       {refused("busy is not a boolean")},
       ""},
      {{{"command", "voip_callDecline"}, {"id", 4.5}}, {refused("id is not a text")}, ""},
      {{{"command", "voip_setSound"}, {"sound_event", "3"}, {"filename", "a.wav"}},
       {refused("sound_event is not a number")},
       ""},
      {{{"command", "voip_setSound"}, {"sound_event", 1e10}, {"filename", "a.wav"}},
       {refused("sound_event is out of range")},
       ""},
      {{{"command", "voip_setSound"}, {"filename", std::string("a\0.wav", 6)}},
       {refused("filename holds a NUL")},
       ""},
      {{{"command", "voip_setSound"}, {"filename", ""}}, {done}, ""},
      {{{"command", "voip_secondaryWindowAdd"}},
       {refused("secondary instance not found")},
       "secondary instance not found"},
      {{{"command", "voip_mainWindowRemove"}}, {done}, ""},
      {{{"command", "test_int"}, {"int", "seven"}}, {done}, ""},
      {{{"command", "voip_setAccount"}, {"id", {{"a", 1}}}}, {refused("id is not a text")}, ""},
      {{{"command", "voip_setAccount"}, {"id", true}}, {refused("id is not a text")}, ""},
      {{{"command", "voip_setAccount"}, {"id", nullptr}}, {refused("id is not a text")}, ""},
      {{{"command", "voip_setAccount"}, {"id", nlohmann::json::array()}},
       {refused("id is not a text")},
       ""},
      {{{"command", "voip_setAccount"}}, {refused("id is missing")}, ""},
      {{{"command", "voip_setAccount"}, {"id", std::string("a\0b@x", 5)}},
       {refused("id holds a NUL")},
       ""},
      {{{"command", "voip_setAccount"}, {"id", "me@x"}}, {done}, ""},
      {{{"command", "voip_data"}, {"data", 7}}, {refused("data is not a text")}, ""},
      {{{"command", "voip_data"}, {"data", ""}}, {refused("data is empty")}, ""},
      {{{"command", "voip_callAccept"}, {"video", true}, {"id", nullptr}},
       {refused("id is not a text")},
       ""},
      {{{"command", "voip_callStop"}, {"all", "yes"}}, {done}, ""},
      {{{"command", "voip_enableOutgoingVideo"}, {"enable", 1}},
       {refused("enable is not a boolean")},
       ""},
      {{{"command", "voip_enableOutgoingAudio"}, {"enable", "false"}},
       {refused("enable is not a boolean")},
       ""},
      {{{"command", "voip_enableRtpDump"}, {"enable", nullptr}},
       {refused("enable is not a boolean")},
       ""},
      {{{"command", "voip_mainWindowAdd"}, {"type", "2"}}, {view_added, done, view_removed}, ""},
      {{{"command", "voip_secondaryWindowRemove"}, {"force", "true"}},
       {refused("secondary instance not found")},
       "secondary instance not found"},
      {{{"command", "test_callandwait"}, {"wait", "yes"}},
       {{{"command", "reply_something"}}, done},
       ""},
      {{{"command", "call_start"}, {"video", "true"}},
       {view_added,
        {{"account_uid", ""},
         {"command", "voip_sessionEvent"},
         {"session_event", 0},
         {"user_id", "@Lumo"}},
        done,
        view_removed},
       ""},
      {{{"command", "call_stop"}, {"all", 1}}, {done}, ""},
      {{{"command", "enum_devices"}, {"device_type", true}}, {done}, ""},
      {{{"command", "voip_nothing"}}, {refused("unknown command")}, ""},
      {{{"command", 5}}, {refused("command is not a text")}, ""},
      {{{"no_command", 1}}, {refused("no command")}, ""},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.call.dump());
    // One host process for each call, so views, mute state or settings left by one case cannot
    // reach the next.
    const HostRun run = RunHost(std::string(kMain) + "\n" + Envelope(1, 5, test.call) + "\n");
    ASSERT_EQ(0, run.status) << run.err;
    // A call's events come from the engine's threads, so they may pass each other.
    EXPECT_THAT(run.Payloads(), testing::UnorderedElementsAreArray(test.payloads));
    for (const auto &message : run.messages) {
      // Just the replies carry the call's number. Events and the plugin's own call, such as the
      // one test_callandwait causes, are numbered by the plugin and are not checked here.
      if (message["kind"] == 2) {
        EXPECT_EQ(5, message["seq"]);
      }
    }
    if (!test.error.empty()) {
      EXPECT_NE(std::string::npos, run.err.find(test.error)) << run.err;
    }
  }
}

// Hostile page input of every class: the host stays up, the page gets the answer the rules give
// (none for envelopes whose kind or seq cannot be trusted), and nothing appears outside the data
// folder.
TEST(PluginHostTest, HostileInputLeavesTheHostStanding) {
  struct Case {
    const char *name;
    std::string script;                   // after "!new", DATA: the run's data folder
    // Compared in order, unlike in EveryCallIsAnsweredOnce. An empty list demands silence.
    std::vector<nlohmann::json> payloads; // what the page got
    std::string error;                    // on standard error
  };
  // The object counts as one level and the brackets as depth more, so nested(63) is exactly at the
  // limit of 64 levels and is read, while nested(5000) is far beyond it.
  auto nested = [](int depth) {
    return "{\"a\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
  };
  // Takes kind and sequence number as text, so that values no int can hold, or 3.5, can be written
  // into the envelope; Envelope could not express them. The payload is still quoted and escaped
  // properly, so the number alone is wrong.
  auto raw = [](const std::string &kind, const std::string &seq, const std::string &payload) {
    return "[" + kind + "," + seq + "," + nlohmann::json(payload).dump() + "]";
  };
  const std::string deep = nested(5000);
  const std::string call = R"({"command":"reply_something"})";
  const nlohmann::json answer = {
      {"id", 1}, {"name", "Ada Lovelace"}, {"text", "this is reply from nacl"}};
  const nlohmann::json no_engine = {{"error", "no engine"}};
  // Shows whether the first message brought an engine: the call is answered with an empty object
  // when there is one and with no_engine when the voip_path was refused.
  const std::string stop = Envelope(1, 8, {{"command", "voip_callStop"}});
  // Unfinished on purpose: a case appends the value for voip_path and the closing brace, so values
  // of any JSON type can be tried.
  const std::string main_with = R"({"instance_type":"main","voip_path":)";
  const std::string too_deep = "nested deeper than 64 levels";
  const nlohmann::json done = nlohmann::json::object();
  // The large numbers are chosen for what cutting them to 32 bits would give: 4294967297 is 2^32 +
  // 1 and would become 1, a call, and the number 4294967306 would become 10. Both must be refused
  // without an answer, since an answer would carry a number the page did not send. A deep payload
  // in a good envelope is different: its kind and number are known, so a call gets an error reply.
  // In the last case three adds count as one view, so a single removal brings views to 0.
  const Case cases[] = {
      {"a deep reply", std::string(kMain) + "\n" + raw("2", "2", deep), {}, too_deep},
      {"a deep message", std::string(kMain) + "\n" + raw("0", "2", deep), {}, too_deep},
      {"a deep call is answered",
       std::string(kMain) + "\n" + raw("1", "2", deep),
       {{{"error", "the payload is not JSON: " + too_deep}}},
       too_deep},
      {"a deep envelope", std::string(kMain) + "\n" + std::string(5000, '[') + "0", {}, too_deep},
      {"a deep first message, then a good one",
       nested(5000) + "\n" + kMain + "\n" + raw("1", "3", call),
       {answer},
       too_deep},
      {"nesting at the limit is read",
       std::string(kMain) + "\n" + raw("2", "2", nested(63)),
       {},
       ""},
      {"a kind beyond 32 bits",
       std::string(kMain) + "\n" + raw("4294967297", "3", call),
       {},
       "kind is not a 32-bit integer"},
      {"a kind of 2^63",
       std::string(kMain) + "\n" + raw("9223372036854775808", "3", call),
       {},
       "kind is not a 32-bit integer"},
      {"a kind of 2^64",
       std::string(kMain) + "\n" + raw("18446744073709551616", "3", call),
       {},
       "kind is not a 32-bit integer"},
      {"a negative kind",
       std::string(kMain) + "\n" + raw("-1", "3", call),
       {},
       "unknown payload type -1"},
      {"a seq beyond 32 bits",
       std::string(kMain) + "\n" + raw("1", "4294967306", call),
       {},
       "sequence number is not an integer"},
      {"a negative seq",
       std::string(kMain) + "\n" + raw("1", "-1", call),
       {},
       "sequence number is not an integer"},
      {"a fractional seq",
       std::string(kMain) + "\n" + raw("1", "3.5", call),
       {},
       "sequence number is not an integer"},
      {"the largest seq", std::string(kMain) + "\n" + raw("1", "2147483647", call), {answer}, ""},
      {"a number for voip_path", main_with + "5}\n" + stop, {no_engine}, "voip_path refused"},
      {"an empty voip_path", main_with + "\"\"}\n" + stop, {no_engine}, "voip_path refused"},
      {"no voip_path", "{\"instance_type\":\"main\"}\n" + stop, {no_engine}, "voip_path refused"},
      {"a NUL in voip_path",
       main_with + "\"n\\u0000b\"}\n" + stop,
       {no_engine},
       "voip_path holds a NUL"},
      {"a list for voip_path", main_with + "[\"x\"]}\n" + stop, {no_engine}, "voip_path refused"},
      {"a voip_path too long to make",
       main_with + "\"DATA/" + std::string(5000, 'p') + "\"}\n" + stop,
       {no_engine},
       "Failed to initialize voip"},
      {"a relative voip_path is the page's choice", main_with + "\"made\"}\n" + stop, {done}, ""},
      {"a view added three times and removed once",
       std::string(kMain) + "\n" + Envelope(0, 2, {{"command", "voip_mainWindowAdd"}}) + "\n" +
           Envelope(0, 3, {{"command", "voip_mainWindowAdd"}}) + "\n" +
           Envelope(0, 4, {{"command", "voip_mainWindowAdd"}}) + "\n" +
           Envelope(0, 5, {{"command", "voip_mainWindowRemove"}}),
       {{{"command", "voip_viewAdded"}, {"type", 1}, {"views", 1}},
        {{"command", "voip_viewRemoved"}, {"type", 1}, {"views", 0}}},
       ""},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    const HostRun run = RunHost("!new\n" + test.script + "\n");
    // Long inputs can come back in the log, so just its first 2000 characters go into a failure
    // message.
    ASSERT_EQ(0, run.status) << run.err.substr(0, 2000);
    EXPECT_EQ(test.payloads, run.Payloads());
    // An empty error is found at position 0 of whatever was logged, so such a case asks nothing of
    // standard error.
    EXPECT_NE(std::string::npos, run.err.find(test.error)) << run.err.substr(0, 2000);
    // The script and the three files the run writes, plus the data folder. The host's working
    // folder is this one, so a file made under a relative path appears in the listing and fails
    // the check below.
    std::set<std::string> allowed = {"script.txt", "messages.txt", "out.txt", "err.txt", "data"};
    // Goes by the case's name: the one with "relative" passes "made" as its voip_path, and a
    // folder of that name is then expected. Renaming that case breaks the link.
    if (std::string(test.name).find("relative") != std::string::npos)
      allowed.insert("made");
    for (const std::string &entry : run.entries)
      EXPECT_EQ(1u, allowed.count(entry)) << entry;
  }
}

// The log shows each message's kind, seq, command and length, never a signalling body, and no
// line of it grows with the page's text.
TEST(PluginHostTest, TheLogKeepsSignallingOutAndLinesShort) {
  // Two parts of this text are searched for in the logs below, one from each half, so the checks
  // also catch a log that shows just a piece of the body. Changing the text means changing those
  // checks.
  const std::string secret = "a=ice-pwd:Zk9secretPwd a=zrtp-hash:1.10 0f1e2d3c4b5a";
  // Ten MiB, sent as an argument of a call, as a command name and inside a reply, three places
  // from which a log line could take its text.
  const std::string huge(10 << 20, 'x');
  // Messages 2 to 4 carry the secret in a whole body, in a body whose own JSON breaks off, and in
  // a payload that breaks off itself, so the parse error's report is covered too. Message 7 has a
  // line break within an id. Only number 5 is a call, which is why a single message is expected at
  // the end.
  const HostRun run =
      RunHost(std::string(kMain) + "\n" +
              Envelope(0, 2, {{"command", "voip_data"}, {"data", "{\"sdp\":\"" + secret + "\"}"}}) +
              "\n" + Envelope(0, 3, {{"command", "voip_data"}, {"data", "{\"sdp\":\"" + secret}}) +
              "\n" + "[0,4,\"{\\\"command\\\":\\\"voip_data\\\",\\\"data\\\":\\\"" + secret +
              "\"]\n" + Envelope(1, 5, {{"command", "reply_something"}, {"blob", huge}}) + "\n" +
              Envelope(0, 6, {{"command", huge}}) + "\n" +
              Envelope(0, 7, {{"command", "voip_setAccount"}, {"id", "line\nbreak@x"}}) + "\n" +
              "[2,8,\"{\\\"blob\\\":\\\"" + huge + "\\\"}\"]\n");
  ASSERT_EQ(0, run.status) << run.err.substr(0, 2000);
  // Both streams are held to the same rules, since normal lines and errors are written to
  // different ones.
  for (const std::string *log : {&run.out, &run.err}) {
    EXPECT_EQ(std::string::npos, log->find("secretPwd"));
    EXPECT_EQ(std::string::npos, log->find("0f1e2d3c4b5a"));
    // The id in message 7 has "line" followed by a line break; finding that pair would mean page
    // text had been able to start a log line of its own.
    EXPECT_EQ(std::string::npos, log->find("line\n"));
    std::istringstream lines(*log);
    // The limit applies to the single line and not to the whole log, so a message of any size may
    // add lines but none of 600 characters or more.
    for (std::string line; std::getline(lines, line);)
      EXPECT_GT(600u, line.size()) << line.substr(0, 100);
  }
  EXPECT_NE(std::string::npos, run.out.find("page message: kind 0, seq 2, command voip_data"));
  EXPECT_NE(std::string::npos,
            run.out.find("page message: kind 1, seq 5, command reply_something"));
  EXPECT_NE(std::string::npos, run.out.find("reply received; seq=8"));
  ASSERT_EQ(1u, run.messages.size());
  EXPECT_EQ("this is reply from nacl", run.messages[0]["payload"]["text"]);
}

TEST(PluginHostTest, RefusedContextLeavesGLUnavailable) {
  const HostRun run =
      RunHost(std::string(kMain) + "\n" + Envelope(1, 3, {{"command", "voip_isGLAvailable"}}) +
                  "\n" + Envelope(0, 4, {{"command", "voip_mainWindowAdd"}}) + "\n" +
                  Envelope(0, 5, {{"command", "voip_mainWindowRemove"}}) + "\n",
              "--no-3d");
  ASSERT_EQ(0, run.status) << run.err;
  // The one payload is the reply to call 3. The add and the remove are of kind 0 and get no reply,
  // and as both are turned down no view event is sent either; the log checked below is where they
  // show.
  EXPECT_EQ(std::vector<nlohmann::json>{nlohmann::json({{"available", false}})}, run.Payloads());
  for (const char *error :
       {"[0] context is null", "addView: GL is not available", "removeView: GL is not available"})
    EXPECT_NE(std::string::npos, run.err.find(error)) << error << "\n" << run.err;
}

TEST(PluginHostTest, SoftwareBuildSetsUpItsSurfacesAtTheFirstViewChange) {
  struct Case {
    const char *name;
    std::string script;
    std::vector<nlohmann::json> payloads;
    // Each text must appear on standard output, in no set order; an empty list leaves that output
    // unchecked apart from the count of resources left.
    std::vector<std::string> logged;
  };
  const nlohmann::json added = {{"command", "voip_viewAdded"}, {"type", 1}, {"views", 1}};
  // The script's end destroys the instance with its view still added.
  const nlohmann::json removed = {{"command", "voip_viewRemoved"}, {"type", 1}, {"views", 0}};
  const nlohmann::json resized = {{"command", "voip_resizeDone"}, {"type", 1}};
  // The size after "!new" is the first view, so the surface is made at 320x240 without a resize
  // event. Going to 400x300 makes a new surface and sends one, while 320x240 again sends nothing,
  // and the reply is all the page gets. The "!wait" lines name the event that has to arrive before
  // the script goes on to its end, where the instance is destroyed.
  const Case cases[] = {
      {"first view",
       "!new 320 240\n" + std::string(kMain) + "\n" +
           Envelope(1, 1, {{"command", "voip_isGLAvailable"}}),
       {{{"available", true}}},
       {"eglChooseConfig test iConfigs=", "Graphics2D recreated (320x240)."}},
      {"resize without a view",
       "!new 320 240\n" + std::string(kMain) + "\n!view 400 300\n!wait voip_resizeDone",
       {resized},
       {"Graphics2D recreated (400x300)."}},
      {"view added",
       "!new 320 240\n" + std::string(kMain) + "\n" +
           Envelope(0, 1, {{"command", "voip_mainWindowAdd"}}) + "\n!wait voip_viewAdded",
       {added, removed},
       {"[1] addView"}},
      {"same size again",
       "!new 320 240\n" + std::string(kMain) + "\n!view 320 240\n" +
           Envelope(1, 1, {{"command", "voip_isGLAvailable"}}),
       {{{"available", true}}},
       {}},
  };
  for (const Case &test : cases) {
    // The script gets its final newline here, so the cases leave out their last one.
    const HostRun run = RunHost(test.script + "\n", "", TELVO_SOFT_PATH);
    ASSERT_EQ(0, run.status) << test.name << "\n" << run.err;
    EXPECT_EQ(test.payloads, run.Payloads()) << test.name;
    for (const std::string &line : test.logged)
      EXPECT_NE(std::string::npos, run.out.find(line)) << test.name << ": " << line << "\n"
                                                       << run.out;
    // Only the main loop is left.
    EXPECT_NE(std::string::npos, run.out.find("0 vars and 1 resources left")) << test.name;
  }
}

TEST(PluginHostTest, SoftwareBuildWhoseSurfaceIsRefusedLogsItAndGoesOn) {
  const HostRun run =
      RunHost("!new 320 240\n" + std::string(kMain) + "\n" +
                  Envelope(1, 1, {{"command", "voip_isGLAvailable"}}) + "\n" +
                  Envelope(0, 2, {{"command", "voip_mainWindowAdd"}}) + "\n!wait voip_viewAdded\n",
              "--without 'PPB_Graphics2D;1.1' --without 'PPB_Graphics2D;1.0'", TELVO_SOFT_PATH);
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("[1] Graphics2D failed")) << run.err;
  const nlohmann::json added = {{"command", "voip_viewAdded"}, {"type", 1}, {"views", 1}};
  const nlohmann::json removed = {{"command", "voip_viewRemoved"}, {"type", 1}, {"views", 0}};
  // Differs from a refused 3D context: the missing surface is logged, yet GL is still reported as
  // available and the view is added and removed as usual.
  const std::vector<nlohmann::json> expected = {{{"available", true}}, added, removed};
  EXPECT_EQ(expected, run.Payloads());
}

TEST(PluginHostTest, LinesForANamedInstanceLeaveTheCurrentOneAsItIs) {
  // Four calls tell the cases apart by number: 7 and 10 are sent to instance 1 by name, 8 goes to
  // the current instance and 9 to an instance that does not exist. If "!to 1" also switched the
  // current instance, 8 would be answered and appear between 7 and 10.
  auto call = [](int seq) { return Envelope(1, seq, {{"command", "reply_something"}}); };
  // The secondary instance is current throughout; only lines sent to the first reach the bridge.
  const HostRun run =
      RunHost(std::string(kMain) + "\n!new\n{\"instance_type\":\"secondary\"}\n" + "!to 1 " +
              call(7) + "\n" + call(8) + "\n!to 3 " + call(9) + "\n" + "!to 1 " + call(10) + "\n");
  // A line for an unknown instance is reported and skipped; the host carries on with the next line
  // and still ends with 0.
  ASSERT_EQ(0, run.status) << run.err;
  std::vector<std::pair<int, int>> instances_and_seqs;
  for (const auto &message : run.messages)
    instances_and_seqs.emplace_back(message["instance"], message["seq"]);
  const std::vector<std::pair<int, int>> expected = {{1, 7}, {1, 10}};
  EXPECT_EQ(expected, instances_and_seqs);
  EXPECT_NE(std::string::npos, run.err.find("pepper_host: no instance 3")) << run.err;
}

TEST(PluginHostTest, OlderInterfaceVersionsServeAsWell) {
  struct Case {
    const char *name;
    std::string plugin;
    // Interface names with their version, in the form the host's --without option takes; versions
    // not listed stay available to the plugin.
    std::vector<std::string> withheld;
  };
  const std::vector<std::string> oldest = {"PPB_Messaging;1.2", "PPB_Var;1.2", "PPB_Var;1.1",
                                           "PPB_View;1.2", "PPB_View;1.1"};
  // A copy with one more entry, for the software build, which draws through Graphics2D; the list
  // for the 3D build stays as it was.
  std::vector<std::string> oldest_2d = oldest;
  oldest_2d.push_back("PPB_Graphics2D;1.1");
  const Case cases[] = {
      {"3D build, oldest versions", TELVO_GL_PATH, oldest},
      {"3D build, the middle versions", TELVO_GL_PATH, {"PPB_Var;1.2", "PPB_View;1.2"}},
      {"software build, oldest versions", TELVO_SOFT_PATH, oldest_2d},
  };
  // A call answered, a view change read (a resize without a view), a view added and, at the
  // script's end, removed.
  const std::string script = "!new 320 240\n" + std::string(kMain) + "\n" +
                             Envelope(1, 3, {{"command", "reply_something"}}) +
                             "\n!view 400 300\n!wait voip_resizeDone\n" +
                             Envelope(0, 4, {{"command", "voip_mainWindowAdd"}}) +
                             "\n!wait voip_viewAdded\n";
  for (const Case &test : cases) {
    std::string options;
    // The quotes are needed because the name holds a semicolon and the options go through a shell.
    // The leading space separates the options from each other.
    for (const std::string &name : test.withheld)
      options += " --without '" + name + "'";
    const HostRun run = RunHost(script, options, test.plugin);
    ASSERT_EQ(0, run.status) << test.name << "\n" << run.err;
    std::vector<std::string> events;
    // Names each payload by its command or, for the reply, which has none, by its text, so one
    // list of strings shows both the events and their order.
    for (const nlohmann::json &payload : run.Payloads())
      events.push_back(payload.value("command", payload.value("text", "")));
    // The order is fixed by the script: it waits for the resize before it adds the view, and for
    // the added view before it ends, which brings the removal.
    const std::vector<std::string> expected = {"this is reply from nacl", "voip_resizeDone",
                                               "voip_viewAdded", "voip_viewRemoved"};
    EXPECT_EQ(expected, events) << test.name;
    // Checked with the older versions too, so references taken through them have to be given back
    // just as with the newest ones.
    EXPECT_NE(std::string::npos, run.out.find("0 vars and 1 resources left")) << test.name;
  }
}

} // namespace
