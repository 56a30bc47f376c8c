// The page side of the host: plays a script of page messages and host directives into the
// plugin's instances, on the main thread's loop, and quits the loop at its end.
//   a plain line          posted to the current instance as a string value, as it stands
//   !new [W H]            creates an instance (the current one from then on), with a view of
//                         W by H (640 by 360 when not given; 0 0 sends no view)
//   !use N                makes the N-th created instance current
//   !to N LINE            posts the line to the N-th created instance; the current one stays
//   !view W H             changes the current instance's view
//   !value JSON           posts a non-string value (number, boolean or null)
//   !wait TEXT [MS]       waits until a message holding TEXT reaches the page (MS: 10000); only
//                         messages after the one the previous wait matched count
//   !lose                 reports the current instance's 3D context as lost
//   !destroy              destroys the current instance
//   # ...                 a comment
// A message line before any !new creates an instance first.
#ifndef TOOLS_PEPPER_HOST_SCRIPT_RUNNER_H_
#define TOOLS_PEPPER_HOST_SCRIPT_RUNNER_H_

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/pepper/c_interfaces.h"
#include "platform/pepper_browser/browser.h"
#include "tools/pepper_host/plugin_library.h"

namespace pepper_host {

class ScriptRunner {
public:
  // Reads the script from the file descriptor (a file or standard input).
  ScriptRunner(pepper_browser::Browser *browser, const PluginLibrary *plugin, int input_fd);
  ~ScriptRunner();

  void Start();
  // 0 when the script ran to its end, 1 when a wait timed out or an instance was refused.
  int status() const { return status_; }

private:
  static void StepCallback(void *self, int32_t result);
  void PostStep(int64_t delay_ms);
  void Step();
  bool Waiting();
  void Execute(const std::string &line);
  void NewInstance(int width, int height);
  void ChangeView(int width, int height);
  void PostText(PP_Instance instance, const std::string &text);
  void PostValue(PP_Instance instance, const PP_Var &value);
  void Finish();
  void ReadLines();

  pepper_browser::Browser *browser_;
  const PluginLibrary *plugin_;
  const PPP_Instance_1_1 *instance_interface_;
  const PPP_Messaging_1_0 *messaging_interface_;
  int input_fd_;
  std::atomic<bool> stop_reading_{false};
  std::thread reader_;

  std::mutex lines_lock_;
  std::deque<std::string> lines_;
  bool input_done_ = false;

  std::vector<PP_Instance> instances_; // created ones; 0 once destroyed
  PP_Instance current_ = 0;
  size_t wait_cursor_ = 0;
  std::string wait_text_;
  std::chrono::steady_clock::time_point wait_deadline_;
  bool finished_ = false;
  int status_ = 0;
};

} // namespace pepper_host

#endif // TOOLS_PEPPER_HOST_SCRIPT_RUNNER_H_
