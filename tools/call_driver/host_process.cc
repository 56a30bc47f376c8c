#include "tools/call_driver/host_process.h"

#include <algorithm>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char **environ;

namespace call_driver {
namespace {

// The fd the host writes its page messages to.
constexpr int kMessagesFd = 3;

void CloseFd(int *fd) {
  if (*fd >= 0)
    close(*fd);
  *fd = -1;
}

} // namespace

HostProcess::~HostProcess() {
  CloseInput();
  CloseFd(&messages_fd_);
  Wait();
}

bool HostProcess::Start(const std::string &host, const std::string &plugin,
                        const std::string &frames_dir, const std::string &log_path,
                        const std::vector<std::string> &environment) {
  int input[2];
  int messages[2];
  if (pipe2(input, O_CLOEXEC) != 0)
    return false;
  if (pipe2(messages, O_CLOEXEC) != 0) {
    close(input[0]);
    close(input[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, messages[1], kMessagesFd);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  const std::string messages_path = "/dev/fd/" + std::to_string(kMessagesFd);
  std::vector<std::string> args = {host};
  if (!frames_dir.empty())
    args.insert(args.end(), {"--frames", frames_dir});
  args.insert(args.end(), {"--messages", messages_path, plugin, "-"});
  std::vector<char *> argv;
  for (std::string &arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables = environment;
  for (char **variable = environ; *variable; ++variable) {
    const std::string entry = *variable;
    const std::string name = entry.substr(0, entry.find('=') + 1);
    if (std::none_of(environment.begin(), environment.end(),
                     [&](const std::string &set) { return set.rfind(name, 0) == 0; }))
      variables.push_back(entry);
  }
  std::vector<char *> envp;
  for (std::string &variable : variables)
    envp.push_back(variable.data());
  envp.push_back(nullptr);
  const int spawned = posix_spawn(&pid_, host.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(input[0]);
  close(messages[1]);
  if (spawned != 0) {
    pid_ = -1;
    close(input[1]);
    close(messages[0]);
    return false;
  }
  input_fd_ = input[1];
  messages_fd_ = messages[0];
  return true;
}

bool HostProcess::Send(const std::string &line) {
  if (input_fd_ < 0)
    return false;
  const std::string text = line + "\n";
  for (size_t sent = 0; sent < text.size();) {
    const ssize_t wrote = write(input_fd_, text.data() + sent, text.size() - sent);
    if (wrote < 0 && errno == EINTR)
      continue;
    if (wrote <= 0) {
      CloseInput();
      return false;
    }
    sent += static_cast<size_t>(wrote);
  }
  return true;
}

void HostProcess::CloseInput() { CloseFd(&input_fd_); }

void HostProcess::Terminate() {
  if (pid_ > 0)
    kill(pid_, SIGTERM);
}

void HostProcess::ReadLines(std::vector<std::string> *lines) {
  if (messages_fd_ < 0)
    return;
  char buffer[65536];
  const ssize_t got = read(messages_fd_, buffer, sizeof(buffer));
  if (got < 0 && errno == EINTR)
    return;
  if (got <= 0) {
    CloseFd(&messages_fd_);
    if (!pending_.empty())
      lines->push_back(pending_);
    pending_.clear();
    return;
  }
  pending_.append(buffer, static_cast<size_t>(got));
  for (size_t end; (end = pending_.find('\n')) != std::string::npos;) {
    lines->push_back(pending_.substr(0, end));
    pending_.erase(0, end + 1);
  }
}

int HostProcess::Wait() {
  if (pid_ < 0)
    return -1;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace call_driver
