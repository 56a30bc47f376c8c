/*
 * Runs a real turnserver process on loopback for tests and reports it started only once it answers
 * a STUN request. Start picks a port, forks and executes the server, then alternates between
 * checking that the child lives and probing it. pid_ carries the state: above zero there is a
 * child that the destructor must stop and reap.
 */
#include "testing/coturn_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

namespace talk_base {
namespace {

constexpr char kBinary[] = "/usr/bin/turnserver";
constexpr int kStartupWaitMs = 10000;

// A port free for both UDP and TCP on 127.0.0.1.
int FreePort() {
  // Binding UDP to port 0 lets the kernel choose a port. TCP ports are a separate space, so the
  // same number is then tried there while the UDP socket still holds it; if taken, another round
  // starts. Both sockets are closed before returning because the server must bind the port itself.
  // Gives 0 after 50 failed rounds.
  for (int attempt = 0; attempt < 50; ++attempt) {
    const int udp = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(udp, reinterpret_cast<sockaddr *>(&address), sizeof(address));
    getsockname(udp, reinterpret_cast<sockaddr *>(&address), &length);
    const int tcp = socket(AF_INET, SOCK_STREAM, 0);
    const bool tcp_free = bind(tcp, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    close(tcp);
    close(udp);
    if (tcp_free)
      return ntohs(address.sin_port);
  }
  return 0;
}

} // namespace

CoturnServer::CoturnServer(std::vector<std::string> extra_args)
    : extra_args_(std::move(extra_args)) {}

CoturnServer::~CoturnServer() {
  // The guard matters: kill with -1 would signal every process it may reach. Waiting reaps the
  // child and ensures it has ended before the folder with its files goes away.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

bool CoturnServer::Available() { return access(kBinary, X_OK) == 0; }

bool CoturnServer::Start(std::string *reason) {
  if (!Available()) {
    *reason = std::string(kBinary) + " is missing (Debian package coturn)";
    return false;
  }
  const int port = FreePort();
  address_ = SocketAddress(0x7F000001, port);
  const std::string user = std::string(kUser) + ":" + kPassword;
  std::vector<std::string> args = {kBinary,
                                   "-n",
                                   "--listening-ip=127.0.0.1",
                                   "--listening-port=" + std::to_string(port),
                                   "--relay-ip=127.0.0.1",
                                   "--allow-loopback-peers",
                                   "--lt-cred-mech",
                                   "--user=" + user,
                                   std::string("--realm=") + kRealm,
                                   "--no-tls",
                                   "--no-dtls",
                                   "--no-cli",
                                   "--no-stdout-log",
                                   "--log-file=" + folder_.path() + "/turn.log",
                                   "--pidfile=" + folder_.path() + "/turn.pid",
                                   "--userdb=" + folder_.path() + "/turndb",
                                   "--min-port=40000",
                                   "--max-port=60000"};
  args.insert(args.end(), extra_args_.begin(), extra_args_.end());
  pid_ = fork();
  if (pid_ == 0) {
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, STDOUT_FILENO);
    dup2(null_fd, STDERR_FILENO);
    std::vector<char *> argv;
    for (std::string &arg : args)
      argv.push_back(&arg[0]);
    // execv needs a null-terminated array; its pointers lead into args, which lives until the
    // program is replaced.
    argv.push_back(nullptr);
    execv(kBinary, argv.data());
    // Reached only if execv fails. _exit skips the exit handlers and buffered output copied from
    // the parent, which then sees the child as exited.
    _exit(127);
  }
  if (pid_ < 0) {
    *reason = "fork failed";
    return false;
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartupWaitMs);
  // There is no sleep: an unanswered probe waits 100 ms, so 10000 ms allows about 100 tries.
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      // The child is already reaped and its number may be reused, so the destructor must not
      // signal it.
      pid_ = -1;
      *reason = "turnserver exited; log: " + folder_.ReadFile("turn.log");
      return false;
    }
    if (AnswersBinding())
      return true;
  }
  *reason = "turnserver did not answer a binding request in time";
  // pid_ stays set, so the destructor still stops the silent server.
  return false;
}

// One RFC 5389 binding request, answered within 100 ms.
bool CoturnServer::AnswersBinding() const {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(address_.ip());
  to.sin_port = htons(address_.port());
  // Type, length, cookie and a 12-byte transaction id: 2 + 2 + 4 + 12 = 20 bytes, with length 0 as
  // no attributes follow.
  const unsigned char request[20] = {0,   1,   0,   0,   0x21, 0x12, 0xA4, 0x42, 'r', 'e',
                                     'a', 'd', 'y', 'c', 'h',  'e',  'c',  'k',  '0', '1'};
  sendto(fd, request, sizeof(request), 0, reinterpret_cast<sockaddr *>(&to), sizeof(to));
  pollfd wait{fd, POLLIN, 0};
  bool answered = false;
  if (poll(&wait, 1, 100) == 1) {
    unsigned char reply[512];
    // 0x0101 is the binding success type. The size test comes first, so a failed or short recv
    // does not lead to reading unset bytes.
    answered = recv(fd, reply, sizeof(reply), 0) >= 20 && reply[0] == 0x01 && reply[1] == 0x01;
  }
  close(fd);
  return answered;
}

} // namespace talk_base
