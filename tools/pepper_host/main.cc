// A Pepper host for the plugin on Linux: loads a plugin library, offers it the host interfaces
// (3D contexts through headless EGL), plays a script of page messages into its instances and
// writes every message the plugin posts to the page as one JSON line.
//   pepper_host [--no-core] [--no-3d] [--without INTERFACE]... [--frames DIR] [--messages FILE]
//               PLUGIN [SCRIPT|-]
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

int Usage() {
  std::fprintf(stderr, "usage: pepper_host [--no-core] [--no-3d] [--without INTERFACE]... "
                       "[--frames DIR] [--messages FILE] PLUGIN [SCRIPT|-]\n");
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
