#include "tools/pepper_host/script_runner.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

namespace pepper_host {
namespace {

constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 360;
constexpr int kDefaultWaitMs = 10000;

} // namespace

ScriptRunner::ScriptRunner(pepper_browser::Browser *browser, const PluginLibrary *plugin, int input_fd)
    : browser_(browser), plugin_(plugin), instance_interface_(static_cast<const PPP_Instance_1_1 *>(
                                              plugin->GetInterface(PPP_INSTANCE_INTERFACE_1_1))),
      messaging_interface_(static_cast<const PPP_Messaging_1_0 *>(
          plugin->GetInterface(PPP_MESSAGING_INTERFACE_1_0))),
      input_fd_(input_fd) {}

ScriptRunner::~ScriptRunner() {
  browser_->SetMessageListener(nullptr);
  stop_reading_ = true;
  if (reader_.joinable())
    reader_.join();
}

void ScriptRunner::Start() {
  browser_->SetMessageListener([this] { PostStep(0); });
  reader_ = std::thread([this] { ReadLines(); });
  PostStep(0);
}

// Steps still queued when the host ends run with an abort result and do nothing.
void ScriptRunner::StepCallback(void *self, int32_t result) {
  if (result == PP_OK)
    static_cast<ScriptRunner *>(self)->Step();
}

void ScriptRunner::PostStep(int64_t delay_ms) {
  browser_->main_loop()->PostWork(PP_CompletionCallback{&StepCallback, this, 0}, delay_ms, PP_OK);
}

void ScriptRunner::ReadLines() {
  std::string pending;
  char buffer[4096];
  while (!stop_reading_) {
    pollfd poll_fd{input_fd_, POLLIN, 0};
    if (poll(&poll_fd, 1, 100) == 0)
      continue;
    const ssize_t got = read(input_fd_, buffer, sizeof(buffer));
    if (got <= 0)
      break;
    pending.append(buffer, static_cast<size_t>(got));
    size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      std::lock_guard<std::mutex> hold(lines_lock_);
      lines_.push_back(std::move(line));
    }
    PostStep(0);
  }
  std::lock_guard<std::mutex> hold(lines_lock_);
  if (!pending.empty())
    lines_.push_back(pending);
  input_done_ = true;
  PostStep(0);
}

bool ScriptRunner::Waiting() {
  if (wait_text_.empty())
    return false;
  std::vector<pepper_browser::PageMessage> seen = browser_->MessagesSince(wait_cursor_);
  for (size_t i = 0; i < seen.size(); ++i) {
    if (seen[i].text.find(wait_text_) != std::string::npos) {
      wait_cursor_ += i + 1;
      wait_text_.clear();
      return false;
    }
  }
  if (std::chrono::steady_clock::now() >= wait_deadline_) {
    std::fprintf(stderr, "pepper_host: wait for '%s' timed out\n", wait_text_.c_str());
    status_ = 1;
    Finish();
  }
  return true;
}

void ScriptRunner::Step() {
  while (!finished_ && !Waiting()) {
    std::string line;
    bool end = false;
    {
      std::lock_guard<std::mutex> hold(lines_lock_);
      if (lines_.empty()) {
        if (!input_done_)
          return; // the reader posts a step with the next line
        end = true;
      } else {
        line = std::move(lines_.front());
        lines_.pop_front();
      }
    }
    if (end) {
      Finish();
      return;
    }
    if (!line.empty())
      Execute(line);
  }
}

void ScriptRunner::Execute(const std::string &line) {
  if (line[0] == '#')
    return;
  if (line[0] != '!') {
    if (!current_)
      NewInstance(kDefaultWidth, kDefaultHeight);
    PostText(current_, line);
    return;
  }
  std::istringstream words(line.substr(1));
  std::string directive;
  words >> directive;
  if (directive == "new") {
    int width = kDefaultWidth;
    int height = kDefaultHeight;
    words >> width >> height;
    NewInstance(width, height);
  } else if (directive == "use") {
    size_t index = 0;
    words >> index;
    current_ = index >= 1 && index <= instances_.size() ? instances_[index - 1] : 0;
  } else if (directive == "to") {
    size_t index = 0;
    words >> index;
    std::string text;
    std::getline(words >> std::ws, text);
    const PP_Instance target = index >= 1 && index <= instances_.size() ? instances_[index - 1] : 0;
    if (target)
      PostText(target, text);
    else
      std::fprintf(stderr, "pepper_host: no instance %zu for '%s'\n", index, line.c_str());
  } else if (directive == "view") {
    int width = 0;
    int height = 0;
    words >> width >> height;
    ChangeView(width, height);
  } else if (directive == "value") {
    std::string text;
    std::getline(words >> std::ws, text);
    const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    PP_Var value{};
    value.type = PP_VARTYPE_NULL;
    if (parsed.is_boolean()) {
      value.type = PP_VARTYPE_BOOL;
      value.value.as_bool = parsed.get<bool>() ? PP_TRUE : PP_FALSE;
    } else if (parsed.is_number_integer()) {
      value.type = PP_VARTYPE_INT32;
      value.value.as_int = parsed.get<int32_t>();
    } else if (parsed.is_number()) {
      value.type = PP_VARTYPE_DOUBLE;
      value.value.as_double = parsed.get<double>();
    }
    PostValue(current_, value);
  } else if (directive == "wait") {
    int timeout_ms = kDefaultWaitMs;
    words >> wait_text_ >> timeout_ms;
    wait_deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    PostStep(timeout_ms);
  } else if (directive == "lose") {
    const auto *client = static_cast<const PPP_Graphics3D_1_0 *>(
        plugin_->GetInterface(PPP_GRAPHICS_3D_INTERFACE_1_0));
    if (current_ && browser_->LoseContext(current_) && client)
      client->Graphics3DContextLost(current_);
  } else if (directive == "destroy") {
    if (current_ && instance_interface_)
      instance_interface_->DidDestroy(current_);
    for (PP_Instance &instance : instances_) {
      if (instance == current_)
        instance = 0;
    }
    current_ = 0;
  } else {
    std::fprintf(stderr, "pepper_host: unknown directive '%s'\n", line.c_str());
  }
}

void ScriptRunner::NewInstance(int width, int height) {
  const PP_Instance id = static_cast<PP_Instance>(instances_.size() + 1);
  instances_.push_back(0);
  current_ = 0;
  if (!instance_interface_ || instance_interface_->DidCreate(id, 0, nullptr, nullptr) != PP_TRUE) {
    std::fprintf(stderr, "pepper_host: the plugin refused instance %d\n", id);
    status_ = 1;
    return;
  }
  instances_.back() = id;
  current_ = id;
  if (width > 0 || height > 0)
    ChangeView(width, height);
}

void ScriptRunner::ChangeView(int width, int height) {
  if (!current_ || !instance_interface_)
    return;
  const PP_Resource view = browser_->MakeView(width, height);
  instance_interface_->DidChangeView(current_, view);
  browser_->resources().Release(view);
}

void ScriptRunner::PostText(PP_Instance instance, const std::string &text) {
  if (!instance)
    return;
  PP_Var value = browser_->vars().MakeString(text.data(), static_cast<uint32_t>(text.size()));
  PostValue(instance, value);
  browser_->vars().Release(value);
}

void ScriptRunner::PostValue(PP_Instance instance, const PP_Var &value) {
  if (instance && messaging_interface_)
    messaging_interface_->HandleMessage(instance, value);
}

void ScriptRunner::Finish() {
  if (finished_)
    return;
  finished_ = true;
  for (auto instance = instances_.rbegin(); instance != instances_.rend(); ++instance) {
    if (*instance && instance_interface_)
      instance_interface_->DidDestroy(*instance);
  }
  instances_.clear();
  current_ = 0;
  stop_reading_ = true;
  browser_->main_loop()->PostQuit(false);
}

} // namespace pepper_host
