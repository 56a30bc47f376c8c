// The call demo's driver: runs one Pepper host per script (the engine is process-wide, so each
// side of a call needs a process of its own), plays each script into its host and carries the
// signalling between them as the messenger's service would. Prints every page message, tagged
// with its host's number, one JSON line each. kUsage below is the reference of its options and
// of the script directives it runs itself.
#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testing/stat_service.h"
#include "tools/call_driver/host_process.h"
#include "tools/call_driver/log_tail.h"
#include "tools/call_driver/process_census.h"
#include "tools/call_driver/process_cpu.h"
#include "tools/call_driver/signal_relay.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDefaultWaitMs = 10000;
// How often a census that waits for threads to end looks at them.
constexpr int kCensusLookMs = 5;
constexpr int kStatUploadWaitMs = 8000;
// Lines of a failed host's log shown with its status.
constexpr size_t kLogTailLines = 10;
// The status of a driver that an interrupt ended, as a shell gives a process SIGINT ended.
constexpr int kInterruptedStatus = 130;

constexpr const char *kUsage = R"(usage: call_driver [OPTION]... HOST PLUGIN WORK_DIR SCRIPT...
Runs the Pepper host HOST with the plugin PLUGIN once per SCRIPT, plays each script into its host
and carries the call signalling between the hosts as the messenger's service would. Prints every
message a host's page received as one JSON line with the host's number ("host": N). Host N keeps
its data folder, view frames (PNG), log (plugin.log) and CPU time by thread (cpu.json) in
WORK_DIR/hostN/.

Options:
  --ice-servers FILE      FILE holds the "ice_servers" list (JSON) handed to each new call and
                          given in answer to each relay configuration request; without it the
                          answer names no server and the call goes direct
  --relay-only            carry only relayed candidates, so that the media runs through the relay
  --no-frames             save no view frames (they cost the host most of its time)
  --zrtp-hashes HASHES    play a middleman's service: HASHES (a JSON object file) gives each
                          account named in it a ZRTP Hello hash in place of its peer's;
                          HASHES.seen gets the hashes the accounts signalled
  --stat-service SRC_DIR  start a local statistics service for the hosts' engines to publish to
                          (TELVO_STAT_HOST is set for them) and write each upload, decoded with
                          the schemas under SRC_DIR, to WORK_DIR/stat_uploads.txt
  --help                  print this text and exit

Script lines go to the host as they stand (tools/pepper_host/script_runner.h); "$DATA" stands
for the host's data folder. At a script's top:
  !env NAME=VALUE         sets a variable of that host's environment
  !host PATH              another host program plays that side
The driver runs these itself, so that signalling keeps flowing while a script waits:
  !wait TEXT [MS]         waits until the host's page got a message holding TEXT since the last
                          wait matched (MS: 10000); a wait that times out ends its script
  !pause MS               lets the call go on for MS
  !stop_on TEXT           from then on, a page message holding TEXT ends the script
  !census [MS]            prints the host's threads and sockets as a line
                          {"census": {"sockets": S, "threads": T}, "host": N}; after the
                          script's first census it waits until each thread the host started
                          since that one has ended (at most MS: 10000), so that what ended
                          last is counted once it is gone; signalling for the host waits with it

Exits 0 when every script ran to its end and every host ended with 0; 1 when a wait timed out
or a host failed (the last lines of its log are shown); 2 on bad arguments; 130 when SIGINT or
SIGTERM ended it (its hosts are ended first).
)";

volatile sig_atomic_t interrupted = 0;

void OnInterrupt(int) { interrupted = 1; }

// SIGINT and SIGTERM end the driver and its hosts at once; the handler only marks it, and the
// blocking waits return early.
void CatchInterrupts() {
  struct sigaction action = {};
  action.sa_handler = &OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

struct Side {
  size_t index = 0;
  std::string dir;
  std::vector<std::string> script;
  size_t next_line = 0;
  std::vector<std::string> received;
  size_t wait_cursor = 0;
  std::string wait_text;
  bool pausing = false; // the wait ends at its deadline, as it should
  Clock::time_point wait_deadline;
  std::vector<std::string> stop_texts;
  size_t stop_cursor = 0;
  bool done = false;
  call_driver::HostProcess host;
  // The threads of the script's first census, once it was taken.
  std::set<pid_t> first_census_threads;
  bool census_due = false;
  Clock::time_point census_deadline;
  std::vector<std::string> held; // signalling for the host while its census waits
};

bool ReadScript(const std::string &path, std::vector<std::string> *lines) {
  std::ifstream file(path);
  if (!file)
    return false;
  for (std::string line; std::getline(file, line);)
    lines->push_back(line);
  return true;
}

std::string WithDataFolder(std::string line, const std::string &data) {
  for (size_t at = 0; (at = line.find("$DATA", at)) != std::string::npos; at += data.size())
    line.replace(at, 5, data);
  return line;
}

// What a script's top sets for its host: "!env NAME=VALUE" lines and "!host PATH" (another host
// program plays the side). Taken out of the script.
struct ScriptHeader {
  std::vector<std::string> environment;
  std::string host;
};

ScriptHeader TakeHeader(std::vector<std::string> *script, const std::string &data) {
  ScriptHeader header;
  auto line = script->begin();
  for (; line != script->end(); ++line) {
    if (line->empty() || (*line)[0] == '#')
      continue;
    std::istringstream words(WithDataFolder(*line, data));
    std::string directive, value;
    words >> directive >> std::ws;
    std::getline(words, value);
    if (directive == "!env")
      header.environment.push_back(value);
    else if (directive == "!host")
      header.host = value;
    else
      break;
  }
  script->erase(script->begin(), line);
  return header;
}

// The page line with the host's number added.
void Print(size_t host, const std::string &line) {
  nlohmann::json tagged = nlohmann::json::parse(line, nullptr, false);
  if (!tagged.is_object())
    tagged = {{"line", line}};
  tagged["host"] = host + 1;
  std::printf("%s\n",
              tagged.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  std::fflush(stdout);
}

// Whether a message since the last look holds one of the side's stop texts; it ends the script.
bool Stopped(Side *side) {
  for (; side->stop_cursor < side->received.size(); ++side->stop_cursor) {
    for (const std::string &text : side->stop_texts) {
      if (side->received[side->stop_cursor].find(text) == std::string::npos)
        continue;
      std::fprintf(stderr, "call_driver: host %zu: script ends on '%s'\n", side->index + 1,
                   text.c_str());
      side->wait_text.clear();
      side->done = true;
      return true;
    }
  }
  return false;
}

// Signalling for the host, held while its census waits: a new call's threads must not start
// under it.
void Deliver(Side *side, const std::string &line) {
  if (side->census_due)
    side->held.push_back(line);
  else
    side->host.Send(line);
}

void TakeCensus(Side *side) {
  const call_driver::ProcessCensus census = call_driver::ReadProcessCensus(side->host.pid());
  Print(side->index,
        nlohmann::json{{"census", {{"threads", census.threads}, {"sockets", census.sockets}}}}
            .dump());
  side->census_due = false;
  for (const std::string &line : side->held)
    side->host.Send(line);
  side->held.clear();
}

// Whether the host still runs a thread it started since the script's first census.
bool RunsLaterThreads(const Side &side) {
  for (pid_t id : call_driver::ReadThreadIds(side.host.pid())) {
    if (side.first_census_threads.count(id) == 0)
      return true;
  }
  return false;
}

// Whether the side's census still waits for threads to end; taken when none is left or at its
// deadline.
bool CensusWaiting(Side *side) {
  if (!side->census_due)
    return false;
  if (RunsLaterThreads(*side)) {
    if (Clock::now() < side->census_deadline)
      return true;
    std::fprintf(stderr,
                 "call_driver: host %zu: threads started since the first census still run\n",
                 side->index + 1);
  }
  TakeCensus(side);
  return false;
}

// Whether the side still waits; a wait that timed out ends its script.
bool Waiting(Side *side, int *status) {
  if (Stopped(side))
    return true;
  if (CensusWaiting(side))
    return true;
  if (side->wait_text.empty())
    return false;
  for (size_t i = side->wait_cursor; i < side->received.size(); ++i) {
    if (side->received[i].find(side->wait_text) != std::string::npos) {
      side->wait_cursor = i + 1;
      side->wait_text.clear();
      return false;
    }
  }
  if (Clock::now() < side->wait_deadline)
    return true;
  const std::string text = std::move(side->wait_text);
  side->wait_text.clear();
  if (side->pausing)
    return false;
  std::fprintf(stderr, "call_driver: host %zu: wait for '%s' timed out\n", side->index + 1,
               text.c_str());
  side->done = true;
  *status = 1;
  return true;
}

// Sends the side's lines up to its next wait or its end.
void Advance(Side *side, call_driver::SignalRelay *relay, int *status) {
  while (!side->done && !Waiting(side, status)) {
    if (side->next_line == side->script.size()) {
      side->done = true;
      return;
    }
    const std::string line = WithDataFolder(side->script[side->next_line++], side->dir + "data");
    std::istringstream words(line);
    std::string directive;
    words >> directive;
    if (directive == "!wait") {
      int timeout_ms = kDefaultWaitMs;
      words >> side->wait_text >> timeout_ms;
      side->pausing = false;
      side->wait_deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
      continue;
    }
    if (directive == "!pause") {
      int pause_ms = 0;
      words >> pause_ms;
      // A text no page message holds: only the deadline ends the wait.
      side->wait_text = std::string(1, '\0');
      side->pausing = true;
      side->wait_deadline = Clock::now() + std::chrono::milliseconds(pause_ms);
      continue;
    }
    if (directive == "!census") {
      int timeout_ms = kDefaultWaitMs;
      words >> timeout_ms;
      if (side->first_census_threads.empty()) {
        side->first_census_threads = call_driver::ReadThreadIds(side->host.pid());
        TakeCensus(side);
      } else {
        side->census_due = true;
        side->census_deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
      }
      continue;
    }
    if (directive == "!stop_on") {
      std::string text;
      words >> text;
      if (!text.empty())
        side->stop_texts.push_back(text);
      side->stop_cursor = side->received.size();
      continue;
    }
    const std::vector<call_driver::Delivery> released = relay->NoteSentLine(side->index, line);
    if (!side->host.Send(line)) {
      std::fprintf(stderr, "call_driver: host %zu stopped reading\n", side->index + 1);
      side->done = true;
      *status = 1;
    }
    // Held for the account this line set: it is this host's now.
    for (const call_driver::Delivery &delivery : released)
      Deliver(side, delivery.line);
  }
}

int PollTimeoutMs(const std::vector<std::unique_ptr<Side>> &sides) {
  int timeout = 1000;
  for (const auto &side : sides) {
    if (side->census_due)
      timeout = std::min(timeout, kCensusLookMs);
    if (side->done || side->wait_text.empty())
      continue;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(side->wait_deadline - Clock::now());
    timeout = std::min<int>(timeout, std::max<int>(0, static_cast<int>(left.count()) + 1));
  }
  return timeout;
}

// Reads what the hosts wrote, prints it and, while relaying, carries the signalling; false when
// no host's stream is open any more.
bool Pump(std::vector<std::unique_ptr<Side>> &sides, call_driver::SignalRelay *relay,
          int timeout_ms, bool relaying) {
  std::vector<pollfd> fds;
  for (const auto &side : sides) {
    if (side->host.messages_fd() >= 0)
      fds.push_back(pollfd{side->host.messages_fd(), POLLIN, 0});
  }
  if (fds.empty())
    return false;
  if (poll(fds.data(), fds.size(), timeout_ms) <= 0)
    return true;
  for (auto &side : sides) {
    const int fd = side->host.messages_fd();
    auto polled =
        std::find_if(fds.begin(), fds.end(), [fd](const pollfd &entry) { return entry.fd == fd; });
    if (fd < 0 || polled == fds.end() || polled->revents == 0)
      continue;
    std::vector<std::string> lines;
    side->host.ReadLines(&lines);
    for (const std::string &line : lines) {
      Print(side->index, line);
      side->received.push_back(line);
      if (!relaying)
        continue;
      for (const call_driver::Delivery &delivery : relay->Relay(side->index, line))
        Deliver(sides[delivery.host].get(), delivery.line);
    }
  }
  return true;
}

// Written whole under another name first, so that a reader never sees half of it.
void WriteSeenHashes(const std::map<std::string, std::string> &hashes, const std::string &path) {
  {
    std::ofstream out(path + ".new");
    out << nlohmann::json(hashes).dump();
  }
  std::error_code failed;
  std::filesystem::rename(path + ".new", path, failed);
}

// The host's CPU time by thread, as WORK_DIR/hostN/cpu.json.
void WriteCpu(const Side &side) {
  const call_driver::ProcessCpu cpu = call_driver::ReadProcessCpu(side.host.pid());
  if (cpu.threads_s.empty())
    return;
  const nlohmann::json record = {
      {"lifetime_s", cpu.lifetime_s}, {"cpu_s", cpu.Total()}, {"threads_cpu_s", cpu.threads_s}};
  std::ofstream(side.dir + "cpu.json") << record.dump(2) << "\n";
}

// Each upload the service got, decoded: a "# upload ID, N records" line, then protoc's text.
void WriteStatUploads(const talk_base::StatService &service, const std::string &schemas,
                      const std::string &path) {
  std::ofstream out(path);
  size_t decoded = 0;
  const std::vector<std::string> uris = service.RequestUris();
  for (const std::string &uri : uris) {
    const talk_base::StatUpload upload = talk_base::DecodeStatUpload(uri, schemas);
    if (upload.id.empty())
      continue;
    ++decoded;
    out << "# upload " << upload.id << ", " << upload.records << " records\n" << upload.decoded;
  }
  std::fprintf(stderr, "call_driver: %zu statistics uploads received, %zu decoded (%s)\n",
               uris.size(), decoded, path.c_str());
}

// Removes the host folders a run left empty (no frames saved, no data written), deepest first;
// folders with anything in them stay.
class EmptyFolderSweep {
public:
  EmptyFolderSweep() = default;
  EmptyFolderSweep(const EmptyFolderSweep &) = delete;
  EmptyFolderSweep &operator=(const EmptyFolderSweep &) = delete;
  ~EmptyFolderSweep() {
    for (const std::string &dir : dirs_) {
      for (const std::string &folder : {dir + "frames", dir + "data", dir}) {
        std::error_code failed;
        if (std::filesystem::is_directory(folder, failed) &&
            std::filesystem::is_empty(folder, failed))
          std::filesystem::remove(folder, failed);
      }
    }
  }
  void Add(const std::string &dir) { dirs_.push_back(dir); }

private:
  std::vector<std::string> dirs_;
};

} // namespace

int main(int argc, char **argv) {
  std::string ice_servers = "[]";
  bool relay_only = false;
  bool frames = true;
  std::string zrtp_hashes, seen_hashes_path, stat_schemas;
  int first = 1;
  for (;;) {
    const std::string option = first < argc ? argv[first] : "";
    if (option == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (option == "--stat-service" && first + 1 < argc) {
      stat_schemas = argv[first + 1];
      first += 2;
      continue;
    }
    if (option == "--relay-only") {
      relay_only = true;
      ++first;
      continue;
    }
    if (option == "--no-frames") {
      frames = false;
      ++first;
      continue;
    }
    if ((option != "--ice-servers" && option != "--zrtp-hashes") || first + 1 >= argc)
      break;
    std::ifstream file(argv[first + 1]);
    std::stringstream text;
    text << file.rdbuf();
    if (!file) {
      std::fprintf(stderr, "call_driver: cannot read %s\n", argv[first + 1]);
      return 2;
    }
    if (option == "--ice-servers") {
      ice_servers = text.str();
    } else {
      zrtp_hashes = text.str();
      seen_hashes_path = std::string(argv[first + 1]) + ".seen";
    }
    first += 2;
  }
  if (argc - first < 4) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // A host that ended early must not end the driver through its closed input.
  std::signal(SIGPIPE, SIG_IGN);
  CatchInterrupts();
  const std::string host = argv[first];
  const std::string plugin = argv[first + 1];
  const std::string work = std::string(argv[first + 2]) + "/";
  talk_base::StatService stat_service;
  if (!stat_schemas.empty()) {
    if (!talk_base::StatService::Available() || !stat_service.Start()) {
      std::fprintf(stderr, "call_driver: the statistics service did not start\n");
      return 2;
    }
    // The hosts' plugins take it from their environment.
    const std::string host = "127.0.0.1:" + std::to_string(stat_service.port());
    setenv("TELVO_STAT_HOST", host.c_str(), 1);
  }
  // Declared before the sides, so that it runs once their hosts have ended.
  EmptyFolderSweep sweep;
  std::vector<std::unique_ptr<Side>> sides;
  for (int i = first + 3; i < argc; ++i) {
    auto side = std::make_unique<Side>();
    side->index = sides.size();
    side->dir = work + "host" + std::to_string(side->index + 1) + "/";
    if (!ReadScript(argv[i], &side->script)) {
      std::fprintf(stderr, "call_driver: cannot read %s\n", argv[i]);
      return 2;
    }
    sweep.Add(side->dir);
    std::error_code failed;
    std::filesystem::create_directories(side->dir + (frames ? "frames" : ""), failed);
    const ScriptHeader header = TakeHeader(&side->script, side->dir + "data");
    const std::string &program = header.host.empty() ? host : header.host;
    if (!side->host.Start(program, plugin, frames ? side->dir + "frames" : "",
                          side->dir + "plugin.log", header.environment)) {
      std::fprintf(stderr, "call_driver: cannot start %s\n", program.c_str());
      return 2;
    }
    sides.push_back(std::move(side));
  }

  int status = 0;
  call_driver::SignalRelay relay(sides.size());
  relay.SetRelayOnly(relay_only);
  if (!relay.SetIceServers(ice_servers)) {
    std::fprintf(stderr, "call_driver: the ice servers are no JSON list\n");
    return 2;
  }
  if (!zrtp_hashes.empty() && !relay.SetZrtpHashes(zrtp_hashes)) {
    std::fprintf(stderr, "call_driver: the ZRTP hashes are no JSON object\n");
    return 2;
  }
  size_t seen_hashes = 0;
  while (!interrupted) {
    bool all_done = true;
    for (auto &side : sides) {
      Advance(side.get(), &relay, &status);
      all_done = all_done && side->done;
    }
    if (all_done || !Pump(sides, &relay, PollTimeoutMs(sides), true))
      break;
    if (relay.signalled_zrtp_hashes().size() != seen_hashes) {
      seen_hashes = relay.signalled_zrtp_hashes().size();
      WriteSeenHashes(relay.signalled_zrtp_hashes(), seen_hashes_path);
    }
  }
  // An engine publishes a call's record a moment after the call ended: the hosts stay until
  // each sent one (or a few seconds passed).
  const auto uploads_due = Clock::now() + std::chrono::milliseconds(kStatUploadWaitMs);
  while (!interrupted && !stat_schemas.empty() &&
         stat_service.RequestUris().size() < sides.size() && Clock::now() < uploads_due) {
    if (!Pump(sides, &relay, 100, true))
      break;
  }
  // The scripts are through: what each host used so far, then the hosts end theirs and shut
  // down; what they still write is shown.
  for (auto &side : sides) {
    if (!interrupted)
      WriteCpu(*side);
    side->host.CloseInput();
  }
  while (!interrupted && Pump(sides, &relay, -1, false)) {
  }
  if (interrupted) {
    std::fprintf(stderr, "call_driver: interrupted; the hosts are ended\n");
    for (auto &side : sides)
      side->host.Terminate();
    for (auto &side : sides)
      side->host.Wait();
    return kInterruptedStatus;
  }
  for (auto &side : sides) {
    const int exit_status = side->host.Wait();
    if (exit_status != 0) {
      std::fprintf(stderr,
                   "call_driver: host %zu ended with %d; the end of its log (%splugin.log):\n",
                   side->index + 1, exit_status, side->dir.c_str());
      for (const std::string &line : call_driver::LogTail(side->dir + "plugin.log", kLogTailLines))
        std::fprintf(stderr, "  %s\n", line.c_str());
      status = 1;
    }
  }
  std::fprintf(stderr,
               "call_driver: %zu signalling messages delivered, %zu dropped, %zu never delivered; "
               "%zu relay configuration requests answered, %zu calls given their servers, %zu "
               "direct candidates taken out\n",
               relay.delivered(), relay.dropped(), relay.held(), relay.ice_answers(),
               relay.ice_pushes(), relay.candidates_taken());
  if (!stat_schemas.empty())
    WriteStatUploads(stat_service, stat_schemas, work + "stat_uploads.txt");
  return status;
}
