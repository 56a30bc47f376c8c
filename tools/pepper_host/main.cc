// A Pepper host for the plugin on Linux: loads a plugin library, offers it the host interfaces
// (3D contexts through headless EGL), plays a script of page messages into its instances and
// writes every message the plugin posts to the page as one JSON line. kUsage below is the
// reference of its options.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/pepper_browser/browser.h"
#include "tools/pepper_host/plugin_library.h"
#include "tools/pepper_host/script_runner.h"

namespace {

constexpr const char *kUsage = R"(usage: pepper_host [OPTION]... PLUGIN [SCRIPT|-]
Loads the Pepper plugin library PLUGIN (telvo_gl.so or telvo_soft.so), offers it the host's
interfaces and plays SCRIPT (standard input when it is - or not given) into its instances as a
page would. Every message the plugin posts to the page is written as one JSON line:
{"instance":N,"kind":K,"seq":S,"payload":{...}} for a bridge envelope, {"instance":N,"message":V}
for any other value. The host's own lines and the plugin's log go to standard output.

Options:
  --messages FILE       write the page's messages to FILE instead of standard output
  --frames DIR          save every frame the plugin presents to a view as a PNG file in DIR
  --without INTERFACE   withhold a host interface from the plugin, e.g. "PPB_Graphics3D;1.0"
  --no-core             withhold "PPB_Core;1.0" (the plugin then refuses to start)
  --no-3d               offer no 3D contexts
  --help                print this text and exit

Script lines (tools/pepper_host/script_runner.h has the whole reference):
  a plain line          posted to the current instance as a string, as it stands: first the
                        JSON object {"instance_type":...,"voip_path":...}, then bridge
                        envelopes [kind, seq, "payload"] (doc/page-protocol.md)
  !new [W H]            creates an instance with a view of W by H (640 by 360; 0 0: none)
  !use N                makes the N-th created instance current
  !to N LINE            posts LINE to the N-th created instance
  !view W H             changes the current instance's view
  !value JSON           posts a value that is not a string
  !wait TEXT [MS]       waits until a posted message's text holds TEXT (MS: 10000); the text is
                        the envelope as posted, in which the payload's quotes are escaped; only
                        messages after the one the previous wait matched count
  !lose                 reports the current instance's 3D context as lost
  !destroy              destroys the current instance
  # ...                 a comment

Exits 0 when the script ran to its end, 1 when a wait timed out or an instance was refused, 2 on
bad arguments or a plugin that cannot be loaded, 3 when the plugin's initialisation failed.
)";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

} // namespace

int main(int argc, char **argv) {
  // Mesa's software rasterizer stands in for a GPU: a thread per core only adds hand-over cost
  // for page-sized surfaces (twice the CPU time of two threads). One set by the caller is kept.
  setenv("LP_NUM_THREADS", "2", 0);
  pepper_browser::BrowserOptions options;
  std::string plugin_path;
  std::string script_path = "-";
  std::string messages_path;
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--no-core") {
      options.withheld.insert(PPB_CORE_INTERFACE_1_0);
    } else if (arg == "--no-3d") {
      options.offer_3d = false;
    } else if (arg == "--without" && i + 1 < argc) {
      options.withheld.insert(argv[++i]);
    } else if (arg == "--frames" && i + 1 < argc) {
      options.frames_dir = argv[++i];
    } else if (arg == "--messages" && i + 1 < argc) {
      messages_path = argv[++i];
    } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
      return Usage();
    } else if (positional == 0) {
      plugin_path = arg;
      ++positional;
    } else if (positional == 1) {
      script_path = arg;
      ++positional;
    } else {
      return Usage();
    }
  }
  if (plugin_path.empty())
    return Usage();

  FILE *messages = nullptr;
  if (!messages_path.empty()) {
    messages = std::fopen(messages_path.c_str(), "w");
    if (!messages) {
      std::fprintf(stderr, "pepper_host: cannot write %s\n", messages_path.c_str());
      return 2;
    }
    options.messages = messages;
  }
  const int script_fd = script_path == "-" ? STDIN_FILENO : open(script_path.c_str(), O_RDONLY);
  if (script_fd < 0) {
    std::fprintf(stderr, "pepper_host: cannot read %s\n", script_path.c_str());
    return 2;
  }

  pepper_host::PluginLibrary plugin;
  if (!plugin.Open(plugin_path)) {
    std::fprintf(stderr, "pepper_host: %s\n", plugin.error().c_str());
    return 2;
  }
  int status = 0;
  {
    pepper_browser::Browser browser(options);
    const int32_t initialized = plugin.Initialize(1, &pepper_browser::Browser::GetInterface);
    std::printf("pepper_host: PPP_InitializeModule returned %d\n", initialized);
    std::fflush(stdout);
    if (initialized != 0) {
      const bool none = plugin.GetInterface(PPP_INSTANCE_INTERFACE_1_1) == nullptr;
      std::printf("pepper_host: PPP_GetInterface after the failure: %s\n",
                  none ? "null" : "a table");
      status = 3;
    } else {
      {
        pepper_host::ScriptRunner runner(&browser, &plugin, script_fd);
        runner.Start();
        browser.main_loop()->Run();
        status = runner.status();
      }
      plugin.Shutdown();
      std::printf("pepper_host: shut down, %zu vars and %zu resources left\n",
                  browser.vars().size(), browser.resources().size());
    }
  }
  if (script_fd != STDIN_FILENO)
    close(script_fd);
  if (messages)
    std::fclose(messages);
  return status;
}
